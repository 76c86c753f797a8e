// The fair floor for the start-up of the loader's Windows window: the same
// controls placed plainly with standard Win32 controls, with the same
// geometry and font, and nothing else: no list of ports, no look for the
// board, no DPI.
#include <windows.h>
// after windows.h, whose types it uses
#include <commctrl.h>

#include <string>

#include "loader_window_layout.h"

namespace {

using namespace brenvale::upload;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring Wide(std::string_view text) {
  std::wstring wide(static_cast<std::size_t>(text.size()), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return wide;
}

const wchar_t* ClassOf(LoaderControlKind kind) {
  switch (kind) {
    case LoaderControlKind::kLabel:
      return L"STATIC";
    case LoaderControlKind::kReport:
      return L"EDIT";
    case LoaderControlKind::kProgressBar:
      return PROGRESS_CLASSW;
    case LoaderControlKind::kChoice:
      return WC_COMBOBOXW;
    case LoaderControlKind::kButton:
      break;
  }
  return L"BUTTON";
}

DWORD StyleOf(LoaderControlKind kind) {
  switch (kind) {
    case LoaderControlKind::kReport:
      return WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY;
    case LoaderControlKind::kChoice:
      return WS_VSCROLL | CBS_DROPDOWNLIST;
    default:
      return 0;
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  const LoaderWindowDescription& description = LoaderWindowLayout();
  INITCOMMONCONTROLSEX common{sizeof common, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = PlainProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"PlainWin32LoaderForm";
  RegisterClassExW(&windowClass);
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, description.clientWidth, description.clientHeight};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, L"PlainWin32LoaderForm", L"Plain Win32 loader form", kStyle,
                                CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  HFONT font =
      CreateFontW(-MulDiv(static_cast<int>(description.fontPoints * 10), 96, 720), 0, 0, 0,
                  FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
  for (const LoaderControl& layout : description.controls) {
    const int height =
        layout.kind == LoaderControlKind::kChoice ? layout.height * 8 : layout.height;
    HWND control = CreateWindowExW(
        0, ClassOf(layout.kind), Wide(layout.text).c_str(),
        WS_CHILD | (layout.hidden ? 0 : WS_VISIBLE) | StyleOf(layout.kind), layout.left, layout.top,
        layout.width, height, window, nullptr, instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return static_cast<int>(message.wParam);
}
