#include <cmath>

#include "form1_window.h"
#include "form1_window_parts.h"
#include "newer_windows.h"

// Form1 laid out at the window's DPI: the sizes of the description are in
// twips (1440 to the inch), its fonts in points.
namespace brenvale {
namespace {

int Scale(int twips, UINT dpi) { return MulDiv(twips, static_cast<int>(dpi), 1440); }

}  // namespace

void Form1Window::MakeFonts(UINT dpi) {
  const FormDescription& form = Form1Description();
  for (auto& [control, layout] : layouts_) {
    const int height = -static_cast<int>(std::lround(layout->fontPoints * dpi / 72.0));
    HFONT font =
        CreateFontW(height, 0, 0, 0, form.boldFont ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_SWISS, Wide(form.fontFamily).c_str());
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (auto old = fonts_.find(layout); old != fonts_.end()) {
      DeleteObject(old->second);
    }
    fonts_[layout] = font;
  }
}

void Form1Window::LayOut(UINT dpi) {
  for (auto& [control, layout] : layouts_) {
    MoveWindow(control, Scale(layout->left, dpi), Scale(layout->top, dpi),
               Scale(layout->width, dpi), Scale(layout->height, dpi), TRUE);
  }
}

// Sizes the frame so that the client area has the size of the description.
void Form1Window::FitWindow(UINT dpi) {
  const FormDescription& form = Form1Description();
  RECT frame{0, 0, Scale(form.clientWidth, dpi), Scale(form.clientHeight, dpi)};
  AdjustWindowRectForDpi(&frame, form1_window::kFrameStyle, FALSE, 0, dpi);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Where the system has monitors of their own DPI (8.1 on): the window moved
// to another, or the user changed its scale.
void Form1Window::OnDpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  MakeFonts(dpi_);
  LayOut(dpi_);
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace brenvale
