#include "x11_user.h"

#include <cstdlib>

#include "child_process.h"
#include "form1_layout.h"

namespace brenvale::testing {

std::string ProgramUnderTest() {
  const char* program = std::getenv("BRENVALE_PROGRAM");
  return program != nullptr && *program != '\0' ? program : BRENVALE_EXECUTABLE;
}

std::string FindWindow(const std::string& title, int seconds) {
  return Shell("timeout " + std::to_string(seconds) +
               " xdotool search --sync --onlyvisible --name '^" + title +
               "$' 2>/dev/null | head -n1")
      .output;
}

void Click(const std::string& window, std::string_view control) {
  const ControlLayout& layout = Form1Control(control);
  ClickAt(window, TwipsToPixels(layout.left + layout.width / 2, 96),
          TwipsToPixels(layout.top + layout.height / 2, 96));
}

void ClickAt(const std::string& window, int x, int y) {
  Shell("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " +
        std::to_string(y) + " click 1");
}

void Type(const std::string& window, const std::string& text) {
  Click(window, "Text1");
  Shell("xdotool key --clearmodifiers ctrl+a BackSpace type --delay 30 '" + text + "'");
}

bool AnswerMessageBox(int seconds) {
  const std::string box = FindWindow("Brenvale", seconds);
  if (box.empty()) {
    return false;
  }
  Shell("xdotool windowfocus --sync " + box + " key Return");
  return true;
}

}  // namespace brenvale::testing
