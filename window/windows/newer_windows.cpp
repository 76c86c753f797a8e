#include "newer_windows.h"

#include <string>

#include "system_call.h"

namespace brenvale {
namespace {

bool g_oldest = false;

// The address of a function of a DLL already loaded, or nullptr.
template <typename Function>
Function Find(HMODULE library, const char* name) {
  return g_oldest ? nullptr : SystemCall<Function>(library, name);
}

HMODULE User32() { return GetModuleHandleW(L"user32.dll"); }
HMODULE Kernel32() { return GetModuleHandleW(L"kernel32.dll"); }

// The types of the newer calls, which the headers declare only for newer
// systems than the program is built for.
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using EnableNonClientDpiScalingCall = BOOL(WINAPI*)(HWND);
using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) {
    ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// shcore.dll comes with 8.1, and so does GetDpiForMonitor; loaded once, and
// only where the window's own DPI is not to be had.
GetDpiForMonitorCall DpiForMonitor() {
  static HMODULE shcore = nullptr;
  if (shcore == nullptr && !g_oldest) {
    shcore = LoadSystemLibrary(L"shcore.dll");
  }
  return Find<GetDpiForMonitorCall>(shcore, "GetDpiForMonitor");
}

}  // namespace

UINT DpiOfWindow(HWND window) {
  if (const auto call = Find<GetDpiForWindowCall>(User32(), "GetDpiForWindow")) {
    if (const UINT dpi = call(window); dpi > 0) {
      return dpi;
    }
  }
  if (const auto call = DpiForMonitor()) {
    UINT x = 0;
    UINT y = 0;
    if (SUCCEEDED(
            call(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y)) &&
        x > 0) {
      return x;
    }
  }
  return SystemDpi();
}

BOOL AdjustWindowRectForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
  if (const auto call = Find<AdjustWindowRectExForDpiCall>(User32(), "AdjustWindowRectExForDpi")) {
    return call(rect, style, menu, exStyle, dpi);
  }
  return AdjustWindowRectEx(rect, style, menu, exStyle);
}

void ScaleFrameWithDpi(HWND window) {
  if (const auto call =
          Find<EnableNonClientDpiScalingCall>(User32(), "EnableNonClientDpiScaling")) {
    call(window);
  }
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  // The flag is known where SetDefaultDllDirectories is, as Microsoft says.
  if (Find<SetDefaultDllDirectoriesCall>(Kernel32(), "SetDefaultDllDirectories") != nullptr) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  // By its full path, and its own DLLs looked for from there first.
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return nullptr;
  }
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

bool RestrictDllSearchToSystem32() {
  if (const auto call =
          Find<SetDefaultDllDirectoriesCall>(Kernel32(), "SetDefaultDllDirectories")) {
    if (call(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
      return true;
    }
  }
  SetDllDirectoryW(L"");
  return false;
}

void PretendOldestWindows(bool oldest) { g_oldest = oldest; }

}  // namespace brenvale
