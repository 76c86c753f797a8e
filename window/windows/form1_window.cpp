#include "form1_window.h"

#include <string>
#include <utility>

#include "control_ids.h"
#include "form1_window_parts.h"
#include "newer_windows.h"

// The window itself: its class, its making and unmaking, and where each of
// its messages goes.
namespace brenvale {

using namespace form1_window;

void form1_window::Refused(const char* what) { RefusedBySystem(what); }

Form1Window::Form1Window(HINSTANCE instance, std::unique_ptr<SerialBackend> serialPorts)
    : mscomm1_(std::move(serialPorts)),
      handlers_(*this, mscomm1_, messages_, [this] { RequestClose(); }),
      closing_(mscomm1_, ClosingView()) {
  const FormDescription& form = Form1Description();
  formBrush_ = CreateSolidBrush(ToColorRef(form.background));
  hwnd_ = CreateTopWindow(
      {.instance = instance, .name = kForm1WindowClass, .background = nullptr, .icon = L"BRENVALE"},
      Wide(form.caption), kFrameStyle, *this);
  dpi_ = DpiOfWindow(hwnd_);
  CreateControls();
  MakeFonts(dpi_);
  LayOut(dpi_);
  FitWindow(dpi_);
  SetMessageOwner(hwnd_);
}

Form1Window::~Form1Window() {
  SetMessageOwner(nullptr);
  if (IsWindow(hwnd_)) {
    DestroyWindow(hwnd_);
  }
  for (auto& [layout, font] : fonts_) {
    DeleteObject(font);
  }
  for (auto& [layout, brush] : brushes_) {
    DeleteObject(brush);
  }
  DeleteObject(formBrush_);
}

bool Form1Window::Load() {
  if (!RunHandler(mscomm1_, [this] { handlers_.Form_Load(); })) {
    return false;
  }
  mscomm1_.SetPendingOutputListener([this] {
    if (mscomm1_.HasPendingOutput()) {
      SetTimer(hwnd_, kLineTimer, kLineLookMs, nullptr);
    }
  });
  return true;
}

void Form1Window::Show(int showCommand) {
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  SetFocus(Control("Command1"));
}

LRESULT Form1Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(wParam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      return ColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the control that had the focus gets it back when
      // the window is active again, after a message box for one.
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND focused = GetFocus(); focused != nullptr && IsChild(hwnd_, focused)) {
          lastFocus_ = focused;
        }
      } else if (lastFocus_ != nullptr && IsWindow(lastFocus_)) {
        SetFocus(lastFocus_);
      } else {
        return DefWindowProcW(hwnd_, message, wParam, lParam);
      }
      return 0;
    case WM_TIMER:
      // Message boxes run loops of their own, which dispatch this too: the
      // line goes on while one is open.
      if (wParam == kLineTimer) {
        DrainLine();
        return 0;
      }
      if (wParam == kClosingTimer) {
        KillTimer(hwnd_, kClosingTimer);
        closing_.Look();
        return 0;
      }
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_CLOSE:
      RequestClose();
      return 0;
    case WM_DESTROY:
      SetMessageOwner(nullptr);  // later boxes stand on their own
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

// Once the window is closing, the commands run no more; "Interrompi", or Esc
// on the closing notice (the dialog keys make it IDCANCEL), gives the rest
// up.
void Form1Window::OnCommand(int id, int code) {
  if (code != BN_CLICKED) {
    return;
  }
  if (id == Form1ControlId("Command4") || (id == IDCANCEL && closing_.NoticeShown())) {
    closing_.GiveUp();
  } else if (closing_.Active()) {
    return;
  } else if (id == Form1ControlId("Command1")) {
    RunHandler(mscomm1_, [this] { handlers_.Command1_Click(); });
  } else if (id == Form1ControlId("Command2")) {
    RunHandler(mscomm1_, [this] { handlers_.Command2_Click(); });
  } else if (id == Form1ControlId("Command3")) {
    RunHandler(mscomm1_, [this] { handlers_.Command3_Click(); });
  }
}

std::u16string Form1Window::Text() const {
  HWND text1 = Control("Text1");
  const int length = GetWindowTextLengthW(text1);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(text1, text.data(), length + 1);
  return std::u16string(text.begin(), text.begin() + got);
}

}  // namespace brenvale
