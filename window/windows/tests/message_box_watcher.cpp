#include "message_box_watcher.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace brenvale::testing {
namespace {

// The controls of the system's message box: its text, and its icon (at one
// ID on Windows, at another under Wine).
constexpr int kTextId = 0xFFFF;
constexpr int kIconIds[] = {0x14, 0x440};

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

HWND FindBox(DWORD thread) {
  HWND found = nullptr;
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM result) -> BOOL {
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        // Ready once it shows and its OK button exists.
        if (std::wstring(className) == L"#32770" && IsWindowVisible(window) &&
            GetDlgItem(window, IDOK) != nullptr && IsWindowVisible(GetDlgItem(window, IDOK))) {
          *reinterpret_cast<HWND*>(result) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

bool Same(const ShownBox& a, const ShownBox& b) {
  return a.title == b.title && a.text == b.text && a.hasIcon == b.hasIcon && a.onlyOk == b.onlyOk;
}

}  // namespace

// The box fills in its text and hides the buttons it does not need after it
// shows, so read it until two looks agree.
ShownBox ReadSettledBox(HWND box, HWND owner) {
  ShownBox last = ReadMessageBox(box, owner);
  for (int look = 0; look < 200; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ShownBox next = ReadMessageBox(box, owner);
    if (Same(next, last) && !next.text.empty()) {
      return next;
    }
    last = next;
  }
  return last;
}

ShownBox ReadMessageBox(HWND box, HWND owner) {
  ShownBox shown{TextOf(box), TextOf(GetDlgItem(box, kTextId)), false, true,
                 owner != nullptr && !IsWindowEnabled(owner)};
  for (const int id : kIconIds) {
    HWND icon = GetDlgItem(box, id);
    if (icon != nullptr && IsWindowVisible(icon) && SendMessageW(icon, STM_GETICON, 0, 0) != 0) {
      shown.hasIcon = true;
    }
  }
  for (const int id : {IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
    if (GetDlgItem(box, id) != nullptr) {
      shown.onlyOk = false;
    }
  }
  shown.onlyOk = shown.onlyOk && GetDlgItem(box, IDOK) != nullptr;
  return shown;
}

std::vector<ShownBox> AnswerMessageBoxes(HWND owner, const std::function<void()>& action,
                                         WPARAM key) {
  std::vector<ShownBox> shown;
  std::atomic<bool> done{false};
  const DWORD thread = GetCurrentThreadId();
  std::thread watcher([&] {
    while (!done) {
      if (HWND box = FindBox(thread)) {
        shown.push_back(ReadSettledBox(box, owner));
        if (key == 0) {
          SendMessageW(box, WM_COMMAND, IDOK, 0);
        } else {  // to its OK button, which has the focus
          PostMessageW(GetDlgItem(box, IDOK), WM_KEYDOWN, key, 0);
          PostMessageW(GetDlgItem(box, IDOK), WM_KEYUP, key, 0xC0000001);
        }
        while (!done && IsWindow(box)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  action();
  done = true;
  watcher.join();
  return shown;
}

}  // namespace brenvale::testing
