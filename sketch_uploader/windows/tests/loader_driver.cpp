// Works the loader's running window from another process through standard
// Win32 messages, for the end-to-end tests:
//   loader_driver wait-window SECONDS          the window is shown (exit 0) or not (1)
//   loader_driver wait-gone SECONDS            the window is gone (0) or still shown (1)
//   loader_driver click NAME                   clicks the button NAME
//   loader_driver key KEY                      presses KEY (return, tab, escape, down) where the
//                                              focus is
//   loader_driver focused                      prints the name of the control with the focus
//   loader_driver text NAME                    prints the control's text, line breaks as \n
//   loader_driver wait-text NAME TEXT SECONDS  waits until the control's text holds TEXT, and
//                                              prints it (0), or prints what it is (1)
//   loader_driver progress                     prints the bar's position, 0 to 100
//   loader_driver enabled NAME                 the control takes input (0) or not (1)
//   loader_driver shown NAME                   the control is shown (0) or hidden (1)
//   loader_driver choices                      prints the entries of the list of ports, one
//                                              a line, the chosen one marked with "* "
//   loader_driver choose INDEX                 chooses that entry of the list as the user does
//   loader_driver drop                         opens the list of ports, as F4 does
//   loader_driver dropped                      the list of ports is open (0) or closed (1)
//   loader_driver answer yes|no|escape|return SECONDS
//                                              waits for the window's question, prints it and
//                                              answers it with that button, or presses that key
//                                              in it (0), or finds none (1)
//   loader_driver interrupt escape|NAME yes|no|escape|return SECONDS
//                                              clicks "Carica" and, as soon as the upload runs
//                                              ("Carica" disabled), presses Esc or clicks the
//                                              button, then answers as above
//   loader_driver name NAME                    prints the name that Active Accessibility
//                                              gives the control, as screen readers read it
//   loader_driver screenshot FILE.bmp          the client area as a 24-bit BMP
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bmp_file.h"
#include "loader_window.h"
#include "system_message.h"
// After windows.h, which they need.
#include <commctrl.h>
#include <oleacc.h>

namespace {

using namespace brenvale;
using namespace brenvale::upload;
using Clock = std::chrono::steady_clock;

HWND Loader() {
  HWND window = FindWindowW(kLoaderWindowClass, nullptr);
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

bool WaitUntil(double seconds, const auto& done) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (done()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return false;
}

double Seconds(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

HWND ControlOf(HWND window, const std::string& name) {
  return GetDlgItem(window, LoaderControlId(name));
}

// WM_GETTEXT, which reaches into the control of another process, where
// GetWindowText would not.
std::string TextOf(HWND control) {
  DWORD_PTR length = 0;
  SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &got);
  text.resize(static_cast<std::size_t>(got));
  std::string shown;
  for (const char c : Utf8FromWide(text)) {
    if (c == '\n') {
      shown += "\\n";
    } else if (c != '\r') {
      shown += c;
    }
  }
  return shown;
}

HWND FocusedIn(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) != 0 ? info.hwndFocus
                                                                                 : nullptr;
}

// As the keyboard gives it: posted to the focused control, through the
// loader's message loop.
int Press(HWND window, WPARAM key) {
  HWND focused = FocusedIn(window);
  if (focused == nullptr) {
    return 1;
  }
  PostMessageW(focused, WM_KEYDOWN, key, 1);
  PostMessageW(focused, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  DWORD_PTR result = 0;  // returns once the loader has taken both
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0 ? 0 : 1;
}

WPARAM KeyNamed(const std::string& name) {
  return name == "return" ? VK_RETURN
         : name == "tab"  ? VK_TAB
         : name == "down" ? VK_DOWN
                          : VK_ESCAPE;
}

std::string Focused(HWND window) {
  HWND focused = FocusedIn(window);
  for (const LoaderControl& layout : LoaderWindowLayout().controls) {
    if (focused != nullptr && ControlOf(window, std::string(layout.name)) == focused) {
      return std::string(layout.name);
    }
  }
  return "";
}

std::string AccessibleName(HWND control) {
  CoInitialize(nullptr);
  std::string read;
  IAccessible* accessible = nullptr;
  // __uuidof: the import library's IID_IAccessible resolves to a thunk.
  if (SUCCEEDED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                           __uuidof(IAccessible),
                                           reinterpret_cast<void**>(&accessible)))) {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name != nullptr) {
      read = Utf8FromWide(name);
      SysFreeString(name);
    }
    accessible->Release();
  }
  CoUninitialize();
  return read;
}

// The client area, as what the window's device context shows.
bool Screenshot(HWND window, const std::string& file) {
  RECT client{};
  GetClientRect(window, &client);
  HDC shown = GetDC(window);
  const bool saved = brenvale::testing::SaveAsBmp(shown, client, WideFromUtf8(file));
  ReleaseDC(window, shown);
  return saved;
}

void PrintChoices(HWND list) {
  const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  const auto chosen = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
  for (int i = 0; i < count; ++i) {
    const auto length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring entry(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(entry.data()));
    entry.resize(static_cast<std::size_t>(length));
    std::printf("%s%s\n", i == chosen ? "* " : "", Utf8FromWide(entry).c_str());
  }
}

// As the user's choice with the mouse reaches the window: the list's
// selection, then its notice to the window.
int Choose(HWND window, int index) {
  HWND list = ControlOf(window, "Port");
  if (SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) {
    return 1;
  }
  const auto id = static_cast<WPARAM>(LoaderControlId("Port"));
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  return 0;
}

// The message box that the loader's window asks its question in: a dialog
// of the loader's thread with the window's caption.
HWND Question(HWND window) {
  const std::wstring caption = WideFromUtf8(LoaderWindowLayout().caption);
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  for (HWND box = FindWindowW(L"#32770", caption.c_str()); box != nullptr;
       box = FindWindowExW(nullptr, box, L"#32770", caption.c_str())) {
    if (GetWindowThreadProcessId(box, nullptr) == thread && IsWindowVisible(box) != 0) {
      return box;
    }
  }
  return nullptr;
}

int Answer(HWND window, const std::string& how, double seconds) {
  HWND box = nullptr;
  if (!WaitUntil(seconds, [&] { return (box = Question(window)) != nullptr; })) {
    return 1;
  }
  // The box's text is its one static control with text (the other holds the icon).
  for (HWND part = FindWindowExW(box, nullptr, L"Static", nullptr); part != nullptr;
       part = FindWindowExW(box, part, L"Static", nullptr)) {
    if (const std::string text = TextOf(part); !text.empty()) {
      std::printf("%s\n", text.c_str());
    }
  }
  if (how == "escape" || how == "return") {
    return Press(box, how == "escape" ? VK_ESCAPE : VK_RETURN);
  }
  const bool yes = how == "yes";
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(yes ? IDYES : IDNO, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, yes ? IDYES : IDNO)));
  return 0;
}

int Interrupt(HWND window, const std::string& how, const std::string& answer, double seconds) {
  HWND upload = ControlOf(window, "Upload");
  PostMessageW(upload, BM_CLICK, 0, 0);
  if (!WaitUntil(seconds, [&] { return IsWindowEnabled(upload) == 0; })) {
    return 1;
  }
  if (how == "escape") {
    Press(window, VK_ESCAPE);
  } else {
    PostMessageW(ControlOf(window, how), BM_CLICK, 0, 0);
  }
  return Answer(window, answer, seconds);
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    return 2;
  }
  const std::string& verb = args[0];
  if (verb == "wait-window" && args.size() == 2) {
    return WaitUntil(Seconds(args[1]), [] { return Loader() != nullptr; }) ? 0 : 1;
  }
  if (verb == "wait-gone" && args.size() == 2) {
    return WaitUntil(Seconds(args[1]), [] { return Loader() == nullptr; }) ? 0 : 1;
  }
  HWND window = Loader();
  if (window == nullptr) {
    std::fputs("no loader window\n", stderr);
    return 1;
  }
  if (verb == "click" && args.size() == 2) {
    return PostMessageW(ControlOf(window, args[1]), BM_CLICK, 0, 0) != 0 ? 0 : 1;
  }
  if (verb == "key" && args.size() == 2) {
    return Press(window, KeyNamed(args[1]));
  }
  if (verb == "focused") {
    std::printf("%s\n", Focused(window).c_str());
    return 0;
  }
  if (verb == "text" && args.size() == 2) {
    std::printf("%s\n", TextOf(ControlOf(window, args[1])).c_str());
    return 0;
  }
  if (verb == "wait-text" && args.size() == 4) {
    HWND control = ControlOf(window, args[1]);
    const bool found = WaitUntil(
        Seconds(args[3]), [&] { return TextOf(control).find(args[2]) != std::string::npos; });
    std::printf("%s\n", TextOf(control).c_str());
    return found ? 0 : 1;
  }
  if (verb == "progress") {
    std::printf("%d\n",
                static_cast<int>(SendMessageW(ControlOf(window, "Progress"), PBM_GETPOS, 0, 0)));
    return 0;
  }
  if (verb == "enabled" && args.size() == 2) {
    return IsWindowEnabled(ControlOf(window, args[1])) != 0 ? 0 : 1;
  }
  if (verb == "shown" && args.size() == 2) {
    return IsWindowVisible(ControlOf(window, args[1])) != 0 ? 0 : 1;
  }
  if (verb == "choices") {
    PrintChoices(ControlOf(window, "Port"));
    return 0;
  }
  if (verb == "choose" && args.size() == 2) {
    return Choose(window, static_cast<int>(std::strtol(args[1].c_str(), nullptr, 10)));
  }
  if (verb == "drop") {
    SendMessageW(ControlOf(window, "Port"), CB_SHOWDROPDOWN, TRUE, 0);
    return 0;
  }
  if (verb == "dropped") {
    return SendMessageW(ControlOf(window, "Port"), CB_GETDROPPEDSTATE, 0, 0) != FALSE ? 0 : 1;
  }
  if (verb == "answer" && args.size() == 3) {
    return Answer(window, args[1], Seconds(args[2]));
  }
  if (verb == "interrupt" && args.size() == 4) {
    return Interrupt(window, args[1], args[2], Seconds(args[3]));
  }
  if (verb == "name" && args.size() == 2) {
    std::printf("%s\n", AccessibleName(ControlOf(window, args[1])).c_str());
    return 0;
  }
  if (verb == "screenshot" && args.size() == 2) {
    return Screenshot(window, args[1]) ? 0 : 1;
  }
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n alone
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 1; i < argc; ++i) {
    args.push_back(Utf8FromWide(argv[i]));
  }
  return Run(args);
}
