#pragma once

// The calls that Windows has only from some version on, looked up at run
// time, so that one exe runs on every Windows from 7 SP1: where a call is
// missing, the classic way takes its place. The headers are set for Windows
// 7 (_WIN32_WINNT=0x0601) and refuse the newer calls themselves; only this
// file reaches them.
#include "windows_api.h"

namespace brenvale {

// The DPI that the window is drawn at: its own (Windows 10 1607 and later),
// else its monitor's (8.1), else the system's (7 and 8).
UINT DpiOfWindow(HWND window);

// Grows a client rectangle to the window's outer one, with the frame drawn
// at this DPI where the system scales frames per monitor (10 1607 on), else
// with the system's frame.
BOOL AdjustWindowRectForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);

// For WM_NCCREATE: on Windows 10 1607, which knows the manifest's
// per-monitor awareness only in its first version, the frame and the menu
// scale with the window too. Later systems do that by themselves.
void ScaleFrameWithDpi(HWND window);

// Loads a DLL from System32 and nowhere else, whether or not the system
// knows LOAD_LIBRARY_SEARCH_SYSTEM32 (7 SP1 knows it only with KB2533623).
HMODULE LoadSystemLibrary(const wchar_t* name);

// For a program that runs elevated from a folder that its user may write:
// DLLs are loaded from System32 only from now on
// (SetDefaultDllDirectories), and where the system lacks that, the current
// folder at least is no longer searched. False where only the latter holds.
bool RestrictDllSearchToSystem32();

// For the tests: every look-up of this file finds nothing from now on, as on
// Windows 7 SP1 without updates; false looks again.
void PretendOldestWindows(bool oldest);

}  // namespace brenvale
