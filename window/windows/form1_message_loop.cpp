#include "form1_window.h"
#include "form1_window_parts.h"

// The window's message loop, which also keeps the serial line going between
// messages, and the dialog keys.
namespace brenvale {

using form1_window::kLineLookMs;
using form1_window::kLineTimer;

// Waits until a message comes, and meanwhile keeps the line going: for the
// write under way to end, and for the board's start and the pauses between
// commands to be over. So the window never waits on the device.
void Form1Window::WaitForMessage() {
  for (;;) {
    const bool pending = mscomm1_.PortOpen() && mscomm1_.HasPendingOutput();
    const auto held = pending ? mscomm1_.OutputHeldFor().count() : 0;
    const auto written = reinterpret_cast<HANDLE>(mscomm1_.DrainHandle());
    const DWORD woke = MsgWaitForMultipleObjectsEx(
        pending ? 1 : 0, &written,
        held > 0 ? static_cast<DWORD>(held) : (pending ? kLineLookMs : INFINITE), QS_ALLINPUT,
        MWMO_INPUTAVAILABLE);
    if (woke != WAIT_TIMEOUT && !(pending && woke == WAIT_OBJECT_0)) {
      return;  // a message
    }
    if (!DrainLine()) {
      return;
    }
  }
}

// Hands the line what is due. A line that has failed is left alone: its
// error is told once, in one report, and the program then ends.
bool Form1Window::DrainLine() {
  KillTimer(hwnd_, kLineTimer);
  if (mscomm1_.LineFailed() || !RunHandler(mscomm1_, [this] { mscomm1_.DrainOutput(); })) {
    return false;
  }
  if (mscomm1_.PortOpen() && mscomm1_.HasPendingOutput()) {
    SetTimer(hwnd_, kLineTimer, kLineLookMs, nullptr);
  }
  return true;
}

int Form1Window::RunMessageLoop() {
  for (;;) {
    WaitForMessage();
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        return static_cast<int>(message.wParam);
      }
      DispatchOne(message);
    }
  }
}

// Tab and the other dialog keys move the focus between the controls. Enter
// presses the focused button: the dialog manager would send it to the
// default button instead, and an owner-drawn button cannot be one.
void Form1Window::DispatchOne(MSG& message) {
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
    const auto focused = layouts_.find(GetFocus());
    if (focused != layouts_.end() && focused->second->kind == ControlKind::kCommandButton) {
      SendMessageW(focused->first, BM_CLICK, 0, 0);
      return;
    }
  }
  if (IsWindow(hwnd_) && IsDialogMessageW(hwnd_, &message)) {
    return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace brenvale
