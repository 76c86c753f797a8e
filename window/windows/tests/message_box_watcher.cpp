#include "message_box_watcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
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

struct BoxSearch {
  const std::set<HWND>* answered;
  HWND found = nullptr;
};

// For EnumThreadWindows: stops at the first box of the search not answered.
BOOL CALLBACK StopAtBox(HWND window, LPARAM result) {
  auto& found = *reinterpret_cast<BoxSearch*>(result);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  // Ready once it shows and its close button exists.
  if (std::wstring(className) == L"#32770" && IsWindowVisible(window) &&
      CloseButton(window) != nullptr && IsWindowVisible(CloseButton(window)) &&
      found.answered->count(window) == 0) {
    found.found = window;
    return FALSE;
  }
  return TRUE;
}

// The newest of the thread's message boxes that is not answered yet: the
// one on top.
HWND FindBox(DWORD thread, const std::set<HWND>& answered) {
  BoxSearch search{&answered};
  EnumThreadWindows(thread, StopAtBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool Same(const ShownBox& a, const ShownBox& b) {
  return a.title == b.title && a.text == b.text && a.hasIcon == b.hasIcon && a.onlyOk == b.onlyOk &&
         a.buttons == b.buttons && a.expanded == b.expanded;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  return name;
}

bool ShowsIcon(HWND control) {
  return IsWindowVisible(control) && SendMessageW(control, STM_GETICON, 0, 0) != 0;
}

// A task dialog has no text of the message box's ID: its words are static
// texts in the order of its parts (main instruction, content, expandable
// text, footer), and its icon a static of its own.
void ReadTaskDialog(HWND box, ShownBox& shown) {
  std::vector<std::wstring> texts;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == L"Static") {
      shown.hasIcon = shown.hasIcon || ShowsIcon(child);
      if (std::wstring text = TextOf(child); !text.empty()) {
        std::erase(text, L'\r');
        texts.push_back(text);
      }
    }
  }
  texts.resize(std::max<std::size_t>(texts.size(), 3));
  shown.instruction = texts[0];
  shown.content = texts[1];
  shown.expanded = texts[2];
  shown.text = texts[1].empty() ? texts[0] : texts[0] + L"\n" + texts[1];
}

// The box's control that has the keyboard's focus: for a message box its
// default button, for a task dialog the one it gave the focus to.
HWND Focused(DWORD thread, HWND box) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(thread, &info) && info.hwndFocus != nullptr &&
      (info.hwndFocus == box || IsChild(box, info.hwndFocus))) {
    return info.hwndFocus;
  }
  return CloseButton(box);
}

}  // namespace

HWND CloseButton(HWND box) {
  for (const int id : {IDOK, IDCLOSE, IDCANCEL}) {
    if (HWND button = GetDlgItem(box, id)) {
      return button;
    }
  }
  return nullptr;
}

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
  ShownBox shown{TextOf(box),
                 TextOf(GetDlgItem(box, kTextId)),
                 false,
                 true,
                 owner != nullptr && !IsWindowEnabled(owner),
                 {},
                 {},
                 {},
                 {}};
  if (GetDlgItem(box, kTextId) == nullptr) {
    ReadTaskDialog(box, shown);
  }
  for (const int id : kIconIds) {
    if (HWND icon = GetDlgItem(box, id); icon != nullptr && ShowsIcon(icon)) {
      shown.hasIcon = true;
    }
  }
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == L"Button" && IsWindowVisible(child)) {
      shown.buttons.push_back(TextOf(child));
    }
  }
  for (const int id : {IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
    if (GetDlgItem(box, id) != nullptr) {
      shown.onlyOk = false;
    }
  }
  shown.onlyOk = shown.onlyOk && GetDlgItem(box, IDOK) != nullptr && shown.buttons.size() == 1;
  return shown;
}

std::vector<ShownBox> AnswerMessageBoxes(HWND owner, const std::function<void()>& action,
                                         WPARAM key, std::chrono::milliseconds reading) {
  std::vector<ShownBox> shown;
  std::atomic<bool> done{false};
  const DWORD thread = GetCurrentThreadId();
  std::thread watcher([&] {
    using Clock = std::chrono::steady_clock;
    std::set<HWND> seen;
    std::set<HWND> answered;
    auto since = Clock::now();  // the box on top is shown
    while (!done) {
      // A handle of a box that is gone may come back for another.
      std::erase_if(answered, [](HWND box) { return !IsWindow(box); });
      std::erase_if(seen, [](HWND box) { return !IsWindow(box); });
      if (HWND box = FindBox(thread, answered)) {
        if (seen.insert(box).second) {
          shown.push_back(ReadSettledBox(box, owner));
          since = Clock::now();
        }
        if (Clock::now() - since >= reading) {
          answered.insert(box);
          since = Clock::now();
          if (key == 0) {
            PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(CloseButton(box))), 0);
          } else {  // to the control that has the focus, as a keyboard would
            HWND focus = Focused(thread, box);
            PostMessageW(focus, WM_KEYDOWN, key, 0);
            PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
          }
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
