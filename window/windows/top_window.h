#pragma once

// The skeleton that the project's top-level Win32 windows share: their
// class, their making, and the way each message reaches the object behind
// the window.
#include <string>

#include "windows_api.h"

namespace brenvale {

// The object behind a window, which takes its messages once the window is
// made; until then they go to DefWindowProcW.
class WindowMessages {
 public:
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  virtual ~WindowMessages() = default;
};

struct TopWindowClass {
  HINSTANCE instance;
  const wchar_t* name;  // by which tools find the window
  HBRUSH background;    // nullptr: the window erases its own background
  const wchar_t* icon;  // the program's icon resource; nullptr: the window sets its own later
};

// Registers the class once and makes a window of it, scaled with its DPI from WM_NCCREATE on.
// Throws std::runtime_error, with the system's reason, when the system will not.
HWND CreateTopWindow(const TopWindowClass& windowClass, const std::wstring& caption, DWORD style,
                     WindowMessages& messages);

// A step of making a window that the system refused, with its reason.
[[noreturn]] void RefusedBySystem(const char* what);

}  // namespace brenvale
