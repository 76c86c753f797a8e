// The fair floor for the start-up of the Windows program: the same controls
// placed plainly with standard Win32 controls, with the same geometry and one
// bold font, and nothing else: no colours, no owner drawing, no serial port.
#include <windows.h>

#include <string>

#include "form1_layout.h"

namespace {

using namespace brenvale;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  const FormDescription& form = Form1Description();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = PlainProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"PlainWin32Form";
  RegisterClassExW(&windowClass);
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, TwipsToPixels(form.clientWidth, 96), TwipsToPixels(form.clientHeight, 96)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, L"PlainWin32Form", L"Plain Win32 form", kStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, instance, nullptr);
  HFONT font =
      CreateFontW(-18, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  for (const ControlLayout& layout : form.controls) {
    const wchar_t* kind = layout.kind == ControlKind::kLabel     ? L"STATIC"
                          : layout.kind == ControlKind::kTextBox ? L"EDIT"
                                                                 : L"BUTTON";
    const DWORD style = layout.kind == ControlKind::kOptionButton    ? BS_AUTORADIOBUTTON
                        : layout.kind == ControlKind::kCommandButton ? BS_PUSHBUTTON
                                                                     : 0;
    if (layout.kind == ControlKind::kSerialComponent) {
      continue;
    }
    HWND control =
        CreateWindowExW(0, kind, Wide(layout.caption).c_str(), WS_CHILD | WS_VISIBLE | style,
                        TwipsToPixels(layout.left, 96), TwipsToPixels(layout.top, 96),
                        TwipsToPixels(layout.width, 96), TwipsToPixels(layout.height, 96), window,
                        nullptr, instance, nullptr);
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
  return 0;
}
