// Runs the built program on an X server with COM4 on a pseudo-terminal, and
// works its window with the mouse and keyboard as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "child_process.h"
#include "form1_layout.h"
#include "pseudo_terminal.h"

namespace brenvale {
namespace {

using namespace std::chrono_literals;
using testing::Shell;

// The program, with COM4 on the given device (or "--missing").
testing::ChildProcess StartBrenvale(const std::string& com4) {
  return testing::ChildProcess({BRENVALE_WITH_COM4, com4, BRENVALE_EXECUTABLE});
}

// The visible window with exactly this title, waiting for it up to the limit.
std::string FindWindow(const std::string& title, int seconds = 30) {
  return Shell("timeout " + std::to_string(seconds) +
               " xdotool search --sync --onlyvisible --name '^" + title +
               "$' 2>/dev/null | head -n1")
      .output;
}

void Click(const std::string& window, std::string_view control) {
  const ControlSpec& spec = Form1Control(control);
  const int x = TwipsToPixels(spec.left + spec.width / 2, 96);
  const int y = TwipsToPixels(spec.top + spec.height / 2, 96);
  Shell("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " +
        std::to_string(y) + " click 1");
}

void Type(const std::string& window, const std::string& text) {
  Click(window, "Text1");
  Shell("xdotool key --clearmodifiers ctrl+a BackSpace type --delay 30 '" + text + "'");
}

void AnswerMessageBox() {
  const std::string box = FindWindow("Brenvale", 10);
  ASSERT_FALSE(box.empty()) << "no message box";
  Shell("xdotool windowfocus --sync " + box + " key Return");
}

const std::string kMainTitle = "Invia Duty Cycle a Arduino Uno";

TEST(BrenvaleProgramTest, SendsTheTypedDigitsRefusesBadEntriesResetsAndExits) {
  testing::PseudoTerminal board;
  auto brenvale = StartBrenvale(board.SlavePath());
  const std::string window = FindWindow(kMainTitle);
  ASSERT_FALSE(window.empty()) << "the window did not appear";

  Type(window, "128");
  Click(window, "Command1");
  EXPECT_EQ(board.Read(3, 5000ms), "128");

  Type(window, "12a");
  Click(window, "Command1");
  AnswerMessageBox();
  EXPECT_EQ(board.ReadUntilQuiet(200ms), "");

  Click(window, "Command2");
  EXPECT_EQ(board.Read(1, 5000ms), "0");

  Click(window, "Command3");
  EXPECT_EQ(brenvale.Exit(10s), 0);
  EXPECT_EQ(board.ReadUntilQuiet(200ms), "");
}

TEST(BrenvaleProgramTest, WithoutCom4TheErrorIsReportedNoWindowOpensAndTheExitFails) {
  auto brenvale = StartBrenvale("--missing");
  AnswerMessageBox();
  EXPECT_NE(brenvale.Exit(10s), 0);
  EXPECT_EQ(FindWindow(kMainTitle, 1), "");
}

}  // namespace
}  // namespace brenvale
