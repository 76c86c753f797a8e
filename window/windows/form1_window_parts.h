#pragma once

// What the pieces of Form1Window share among themselves.
#include "form1_layout.h"
#include "win32.h"

namespace brenvale::form1_window {

// The frame of Form1: a caption with the system menu and the minimize box,
// and no resizing.
inline constexpr DWORD kFrameStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// While bytes wait for the line, a timer looks at it this often, also when
// a message box's own loop runs instead of the window's; the window's loop
// itself waits for the line's own events.
inline constexpr UINT_PTR kLineTimer = 1;
inline constexpr UINT kLineLookMs = 10;

// While the window closes, a timer takes each look at the line.
inline constexpr UINT_PTR kClosingTimer = 2;

inline COLORREF ToColorRef(Rgb rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

// A step of making the window that the system refused, with its reason.
[[noreturn]] void Refused(const char* what);

}  // namespace brenvale::form1_window
