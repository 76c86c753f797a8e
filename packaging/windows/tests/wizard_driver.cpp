// Works the installer's and the uninstaller's pages from another process
// through standard Win32 messages, for the tests and the screenshots:
//   wizard_driver wait-text SECONDS TEXT   a page or message box shows TEXT (0) or not (1)
//   wizard_driver texts                    prints the texts shown, a line each
//   wizard_driver click TEXT               presses the button or option TEXT ("&" left out)
//   wizard_driver wait-gone SECONDS        no page or message box is left (0) or one is (1)
//   wizard_driver frame                    prints the page's place on the desktop: x y width height
//   wizard_driver answer ok|yes|no|retry|cancel  answers the message box shown
//                                          (its buttons speak the system's language)
//   wizard_driver foreground               prints the title of the window in front
// A message box of the installer comes before its page.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// WM_GETTEXT itself: GetWindowText gives another process's edit box only
// its caption.
std::wstring Text(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      2000, &copied);
  return text;
}

std::wstring WithoutAccelerator(const std::wstring& text) {
  std::wstring plain;
  for (const wchar_t c : text) {
    if (c != L'&') {
      plain += c;
    }
  }
  return plain;
}

// The installer's or the uninstaller's windows now shown, message boxes
// (no page inside) first.
std::vector<HWND> Windows() {
  std::vector<HWND> boxes;
  std::vector<HWND> pages;
  for (HWND window = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); window != nullptr;
       window = FindWindowExW(nullptr, window, L"#32770", nullptr)) {
    const std::wstring title = Text(window);
    // The message boxes bear the name alone.
    if (!IsWindowVisible(window) ||
        (title.find(L"Installazione di Brenvale") != 0 &&
         title.find(L"Disinstallazione di Brenvale") != 0 && title.find(L"Brenvale ") != 0)) {
      continue;
    }
    (FindWindowExW(window, nullptr, L"#32770", nullptr) == nullptr ? boxes : pages)
        .push_back(window);
  }
  boxes.insert(boxes.end(), pages.begin(), pages.end());
  return boxes;
}

// Every visible control below the window, in the order of the page.
void Controls(HWND parent, std::vector<HWND>& found) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child)) {
      found.push_back(child);
      Controls(child, found);
    }
  }
}

std::vector<HWND> ShownControls() {
  std::vector<HWND> found;
  for (HWND window : Windows()) {
    found.push_back(window);
    Controls(window, found);
  }
  return found;
}

bool WaitUntil(double seconds, const auto& done) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (done()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  return false;
}

void PrintLine(const std::wstring& text) {
  std::wstring escaped;
  for (const wchar_t c : text) {
    if (c == L'\n') {
      escaped += L"\\n";
    } else if (c != L'\r') {
      escaped += c;
    }
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()), utf8.data(),
                      size, nullptr, nullptr);
  std::printf("%s\n", utf8.c_str());
}

bool Shows(const std::wstring& wanted) {
  for (HWND control : ShownControls()) {
    if (WithoutAccelerator(Text(control)).find(wanted) != std::wstring::npos) {
      return true;
    }
  }
  return false;
}

int Click(const std::wstring& caption) {
  for (HWND control : ShownControls()) {
    wchar_t className[32] = {};
    GetClassNameW(control, className, 32);
    if (std::wstring(className) == L"Button" && IsWindowEnabled(control) &&
        WithoutAccelerator(Text(control)) == caption) {
      return PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
    }
  }
  return 1;
}

std::string Narrow(const wchar_t* text) {
  std::string ascii;
  for (const wchar_t* c = text; *c != 0; ++c) {
    ascii += static_cast<char>(*c);  // the file names and numbers given
  }
  return ascii;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  SetProcessDPIAware();  // the installer's own sizes, as it is DPI-aware
  const std::string command = argc > 1 ? Narrow(argv[1]) : "";
  const std::string argument = argc > 2 ? Narrow(argv[2]) : "";
  if (command == "wait-text" && argc > 3) {
    const std::wstring wanted = argv[3];
    return WaitUntil(std::strtod(argument.c_str(), nullptr), [&] { return Shows(wanted); }) ? 0 : 1;
  }
  if (command == "texts") {
    for (HWND control : ShownControls()) {
      const std::wstring text = Text(control);
      if (!text.empty()) {
        PrintLine(text);
      }
    }
    return 0;
  }
  if (command == "click" && argc > 2) {
    return Click(argv[2]);
  }
  if (command == "wait-gone") {
    return WaitUntil(std::strtod(argument.c_str(), nullptr), [] { return Windows().empty(); }) ? 0
                                                                                               : 1;
  }
  if (command == "answer") {
    const int button = argument == "ok"      ? IDOK
                       : argument == "yes"   ? IDYES
                       : argument == "no"    ? IDNO
                       : argument == "retry" ? IDRETRY
                                             : IDCANCEL;
    const std::vector<HWND> windows = Windows();
    return !windows.empty() && GetDlgItem(windows.front(), button) != nullptr &&
                   PostMessageW(windows.front(), WM_COMMAND, static_cast<WPARAM>(button), 0)
               ? 0
               : 1;
  }
  if (command == "frame") {
    const std::vector<HWND> windows = Windows();
    RECT frame{};
    if (windows.empty() || !GetWindowRect(windows.front(), &frame)) {
      return 1;
    }
    std::printf("%ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left,
                frame.bottom - frame.top);
    return 0;
  }
  if (command == "foreground") {
    PrintLine(Text(GetForegroundWindow()));
    return 0;
  }
  return 2;
}
