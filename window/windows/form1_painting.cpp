#include <algorithm>
#include <optional>

#include "form1_window.h"
#include "form1_window_parts.h"

// Form1 in its colours: the form's background, the labels' and the option's,
// and the graphical buttons, which it draws itself.
namespace brenvale {

using form1_window::ToColorRef;

void Form1Window::EraseBackground(HDC dc) {
  RECT client{};
  GetClientRect(hwnd_, &client);
  FillRect(dc, &client, formBrush_);
}

LRESULT Form1Window::ColorStatic(HDC dc, HWND control) {
  const auto layout = layouts_.find(control);
  const std::optional<Rgb> colour =
      layout != layouts_.end() ? layout->second->background : std::nullopt;
  if (!colour) {
    return DefWindowProcW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(control));
  }
  SetBkColor(dc, ToColorRef(*colour));
  SetTextColor(dc, RGB(0, 0, 0));
  return reinterpret_cast<LRESULT>(brushes_.at(layout->second));
}

// A graphical button: its face in its colour, raised or, while pressed,
// sunken, its caption wrapped and centred, grey while the button is off, a
// focus rectangle when focused.
void Form1Window::DrawButton(const DRAWITEMSTRUCT& item) {
  const auto layout = layouts_.find(item.hwndItem);
  if (layout == layouts_.end()) {
    return;
  }
  HDC dc = item.hDC;
  RECT face = item.rcItem;
  FillRect(dc, &face, brushes_.at(layout->second));
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  DrawEdge(dc, &face, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);

  wchar_t caption[256];
  GetWindowTextW(item.hwndItem, caption, 256);
  const HGDIOBJ oldFont = SelectObject(dc, fonts_.at(layout->second));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc,
               (item.itemState & ODS_DISABLED) != 0 ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
  RECT text = face;
  InflateRect(&text, -3, -3);
  RECT measured = text;
  DrawTextW(dc, caption, -1, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  const int offset = ((text.bottom - text.top) - (measured.bottom - measured.top)) / 2;
  text.top += std::max(offset, 0) + (pressed ? 1 : 0);
  DrawTextW(dc, caption, -1, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  if ((item.itemState & ODS_FOCUS) != 0) {
    InflateRect(&face, -2, -2);
    DrawFocusRect(dc, &face);
  }
}

}  // namespace brenvale
