// Works the running program's window from another process through standard
// Win32 messages, for the end-to-end tests:
//   form1_driver wait-window SECONDS     Form1 is shown (exit 0) or not (1)
//   form1_driver wait-gone SECONDS       Form1 is gone (exit 0) or still shown (1)
//   form1_driver set-text TEXT [ZEROS]   puts ZEROS leading zeros and TEXT in Text1
//   form1_driver click NAME...           clicks the buttons NAME..., one after the other
//   form1_driver click-handled NAME SECS clicks the button NAME and waits until Form1 has
//                                        handled the click (0), or until SECS are over or
//                                        Form1 hangs (1)
//   form1_driver answer-box SECONDS [BUTTON]  prints a message box's caption, text,
//                                        icon and buttons ("OK only", or "buttons: A, B"),
//                                        a line each, a task dialog's expandable text
//                                        ("details: ..."), and presses OK (or "Chiudi")
//                                        or the button named
//   form1_driver read-box SECONDS        prints the same, and leaves the box open
//   form1_driver box-stands-alone SECS   a message box is shown as a window of its own, with
//                                        no owner, in the foreground (0), or not (1)
//   form1_driver responsive SECONDS      Form1 answers (0), or not before SECONDS are over
//                                        or while it hangs (1)
//   form1_driver close                   closes Form1 through its frame
//   form1_driver wait-notice SECONDS     Form1 shows its closing notice, with its
//                                        controls greyed (0, printing the notice's
//                                        line), or not before SECONDS are over (1)
//   form1_driver key KEY                 presses KEY (return, space, tab, escape) in
//                                        the control that has the focus
//   form1_driver focused                 prints the name of the control that has the focus
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "control_ids.h"
#include "message_box_watcher.h"
#include "win32.h"

namespace {

using namespace brenvale;
using Clock = std::chrono::steady_clock;

HWND Form1() {
  HWND window = FindWindowW(kForm1WindowClass, nullptr);
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

template <typename Find>
HWND WaitFor(Find find, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (HWND found = find()) {
      return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return nullptr;
}

// For EnumWindows: stops at Brenvale's message box, stored through result.
BOOL CALLBACK StopAtMessageBox(HWND window, LPARAM result) {
  wchar_t className[16] = {};
  wchar_t title[64] = {};
  GetClassNameW(window, className, 16);
  GetWindowTextW(window, title, 64);
  if (std::wstring(className) == L"#32770" && std::wstring(title) == L"Brenvale" &&
      IsWindowVisible(window) && testing::CloseButton(window) != nullptr) {
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
  }
  return TRUE;
}

HWND MessageBoxWindow() {
  HWND found = nullptr;
  EnumWindows(StopAtMessageBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

void PrintLine(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  // Line breaks inside a text would split it: show them as \n.
  std::string escaped;
  for (const char c : utf8) {
    escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  std::printf("%s\n", escaped.c_str());
}

HWND ButtonOf(HWND box, const std::wstring& caption) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[128] = {};
    GetWindowTextW(child, text, 128);
    if (caption == text) {
      return child;
    }
  }
  return nullptr;
}

// Presses OK and waits for the box to go, or presses the button of that
// caption.
int AnswerBox(double seconds, const std::wstring& button, bool press = true) {
  HWND box = WaitFor(MessageBoxWindow, seconds);
  if (box == nullptr) {
    return 1;
  }
  const testing::ShownBox shown = testing::ReadSettledBox(box, Form1());
  PrintLine(shown.title);
  PrintLine(shown.text);
  PrintLine(shown.hasIcon ? L"icon" : L"no icon");
  std::wstring buttons;
  for (const std::wstring& caption : shown.buttons) {
    buttons += (buttons.empty() ? L"buttons: " : L", ") + caption;
  }
  PrintLine(shown.onlyOk ? L"OK only" : buttons);
  if (!shown.expanded.empty()) {
    PrintLine(L"details: " + shown.expanded);
  }
  if (!press) {
    return 0;
  }
  if (button.empty()) {
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(testing::CloseButton(box))), 0);
    return WaitFor([box] { return IsWindow(box) ? nullptr : box; }, 5) != nullptr ? 0 : 1;
  }
  HWND pressed = ButtonOf(box, button);
  return pressed != nullptr && PostMessageW(pressed, BM_CLICK, 0, 0) ? 0 : 1;
}

HWND Control(std::string_view name) { return GetDlgItem(Form1(), Form1ControlId(name)); }

HWND FocusedControl() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(Form1(), nullptr), &info) ? info.hwndFocus
                                                                             : nullptr;
}

// As the keyboard gives it: posted to the focused control, through the
// program's message loop.
int PressKey(const std::string& name) {
  const WPARAM code = name == "return"   ? VK_RETURN
                      : name == "space"  ? VK_SPACE
                      : name == "tab"    ? VK_TAB
                      : name == "escape" ? VK_ESCAPE
                                         : 0;
  HWND focused = FocusedControl();
  if (code == 0 || focused == nullptr) {
    return 1;
  }
  PostMessageW(focused, WM_KEYDOWN, code, 1);
  PostMessageW(focused, WM_KEYUP, code, static_cast<LPARAM>(0xC0000001u));
  DWORD_PTR result = 0;  // returns once the program has taken both
  return SendMessageTimeoutW(Form1(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0 ? 0 : 1;
}

// Waits for Form1's closing notice: its line and its button shown, and the
// form's controls greyed.
int WaitForNotice(double seconds) {
  const auto shown = [] {
    HWND line = Control("Label4");
    return IsWindowVisible(line) && IsWindowVisible(Control("Command4")) ? line : nullptr;
  };
  HWND line = WaitFor(shown, seconds);
  if (line == nullptr) {
    return 1;
  }
  for (const ControlLayout& layout : Form1Description().controls) {
    if (TakesFocus(layout) && IsWindowEnabled(Control(layout.name))) {
      std::fprintf(stderr, "%s is not greyed\n", std::string(layout.name).c_str());
      return 1;
    }
  }
  wchar_t text[256] = {};
  GetWindowTextW(line, text, 256);
  PrintLine(text);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n alone
  const std::string command = argc > 1 ? argv[1] : "";
  const char* argument = argc > 2 ? argv[2] : "";
  if (command == "wait-window") {
    return WaitFor(Form1, std::strtod(argument, nullptr)) != nullptr ? 0 : 1;
  }
  if (command == "wait-gone") {
    const auto gone = [] { return Form1() == nullptr ? GetDesktopWindow() : nullptr; };
    return WaitFor(gone, std::strtod(argument, nullptr)) != nullptr ? 0 : 1;
  }
  if (command == "answer-box") {
    return AnswerBox(std::strtod(argument, nullptr), argc > 3 ? WideFromUtf8(argv[3]) : L"");
  }
  if (command == "read-box") {
    return AnswerBox(std::strtod(argument, nullptr), L"", false);
  }
  if (command == "box-stands-alone") {
    HWND box = WaitFor(MessageBoxWindow, std::strtod(argument, nullptr));
    const bool alone = box != nullptr && GetWindow(box, GW_OWNER) == nullptr &&
                       (GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0;
    return alone && WaitFor([box] { return GetForegroundWindow() == box ? box : nullptr; }, 5) ? 0
                                                                                               : 1;
  }
  if (Form1() == nullptr) {
    std::fprintf(stderr, "Form1 is not shown\n");
    return 2;
  }
  if (command == "set-text") {
    std::wstring text(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 0, L'0');
    for (const char* c = argument; *c != '\0'; ++c) {
      text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(Control("Text1"), WM_SETTEXT, 0,
                               reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                               &result) != 0
               ? 0
               : 1;
  }
  if (command == "click") {
    bool posted = argc > 2;
    for (int i = 2; i < argc; ++i) {
      posted = PostMessageW(Control(argv[i]), BM_CLICK, 0, 0) && posted;
    }
    return posted ? 0 : 1;
  }
  if (command == "responsive" || command == "click-handled") {
    const bool click = command == "click-handled";
    const double seconds = std::strtod(click && argc > 3 ? argv[3] : argument, nullptr);
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(click ? Control(argument) : Form1(), click ? BM_CLICK : WM_NULL, 0,
                               0, SMTO_ABORTIFHUNG, static_cast<UINT>(seconds * 1000), &result) != 0
               ? 0
               : 1;
  }
  if (command == "key") {
    return PressKey(argument);
  }
  if (command == "focused") {
    for (const auto& controls : {Form1Description().controls, ClosingNotice()}) {
      for (const ControlLayout& layout : controls) {
        if (layout.kind != ControlKind::kSerialComponent &&
            Control(layout.name) == FocusedControl()) {
          std::printf("%s\n", std::string(layout.name).c_str());
          return 0;
        }
      }
    }
    return 1;
  }
  if (command == "wait-notice") {
    return WaitForNotice(std::strtod(argument, nullptr));
  }
  if (command == "close") {
    return PostMessageW(Form1(), WM_CLOSE, 0, 0) ? 0 : 1;
  }
  std::fprintf(stderr, "unknown command '%s'\n", command.c_str());
  return 2;
}
