#include "control_ids.h"
#include "form1_window.h"
#include "form1_window_parts.h"

// Form1's close while the line still carries values for the board: the
// window stays until the serial component has closed the port, and past a
// moment shows its closing notice.
namespace brenvale {

using form1_window::kClosingTimer;

// Esci or the frame: the window goes once the port is closed.
void Form1Window::RequestClose() {
  if (closing_.Start()) {
    DestroyWindow(hwnd_);
  }
}

Form1Closing::View Form1Window::ClosingView() {
  Form1Closing::View view;
  view.showNotice = [this] { ShowClosingNotice(); };
  view.lookAgain = [this] {
    SetTimer(hwnd_, kClosingTimer, static_cast<UINT>(kClosingLook.count()), nullptr);
  };
  view.closeWindow = [this] { DestroyWindow(hwnd_); };
  return view;
}

// The form's controls greyed, the notice shown, and the focus on its button,
// also when the window is active again.
void Form1Window::ShowClosingNotice() {
  for (const ControlLayout& layout : Form1Description().controls) {
    if (TakesFocus(layout)) {
      EnableWindow(Control(layout.name), FALSE);
    }
  }
  for (const ControlLayout& layout : ClosingNotice()) {
    ShowWindow(Control(layout.name), SW_SHOW);
  }
  lastFocus_ = Control("Command4");
  SetFocus(lastFocus_);
}

}  // namespace brenvale
