/*
 * Ties a Win32 window to a WindowMessages object through the window's GWLP_USERDATA slot.
 * CreateTopWindow fills the slot last, and WindowProc reads it to choose between the object and
 * DefWindowProcW. A refused registration or creation throws through RefusedBySystem.
 */
#include "top_window.h"

#include <stdexcept>

#include "newer_windows.h"
#include "system_message.h"

namespace brenvale {
namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // No return here: DefWindowProcW must still answer WM_NCCREATE, as a result of 0 would make
  // CreateWindowExW fail.
  if (message == WM_NCCREATE) {
    ScaleFrameWithDpi(hwnd);
  }
  auto* messages = reinterpret_cast<WindowMessages*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (messages == nullptr) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return messages->HandleMessage(message, wParam, lParam);
}

}  // namespace

void RefusedBySystem(const char* what) {
  throw std::runtime_error(std::string(what) +
                           "\nMotivo indicato dal sistema: " + SystemMessage(GetLastError()));
}

HWND CreateTopWindow(const TopWindowClass& windowClass, const std::wstring& caption, DWORD style,
                     WindowMessages& messages) {
  WNDCLASSEXW registered{};
  registered.cbSize = sizeof registered;
  registered.lpfnWndProc = WindowProc;
  registered.hInstance = windowClass.instance;
  registered.hIcon =
      windowClass.icon != nullptr ? LoadIconW(windowClass.instance, windowClass.icon) : nullptr;
  registered.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  registered.hbrBackground = windowClass.background;
  registered.lpszClassName = windowClass.name;
  // A second window with the same class name lands on ERROR_CLASS_ALREADY_EXISTS and goes on with
  // the first registration, including its icon and background.
  if (RegisterClassExW(&registered) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    RefusedBySystem("Impossibile registrare la classe della finestra.");
  }
  HWND hwnd = CreateWindowExW(0, windowClass.name, caption.c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              windowClass.instance, nullptr);
  if (hwnd == nullptr) {
    RefusedBySystem("Impossibile creare la finestra.");
  }
  // Only the address is kept, so messages must outlive the window. WM_CREATE has already passed by
  // now and never reaches HandleMessage.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&messages));
  return hwnd;
}

}  // namespace brenvale
