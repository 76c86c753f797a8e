#pragma once

#include <chrono>
#include <functional>

#include "mscomm.h"

namespace brenvale {

// How long a close may take before the window says that Brenvale is still
// sending: one that ends sooner shows nothing.
inline constexpr std::chrono::milliseconds kClosingNoticeDelay{250};

// Closing Form1, with "Esci" or the frame, while the line still carries
// values for the board: the window stays, no command runs any more, and the
// event loop goes on until the serial component has closed the port; then
// the window goes. Past a moment the window shows its closing notice, whose
// "Interrompi" gives the rest up. The front ends show it.
class Form1Closing {
 public:
  struct View {
    std::function<void()> showNotice;   // greys the form's controls, shows the notice
    std::function<void()> lookAgain;    // Look() once more in kClosingLook
    std::function<void()> closeWindow;  // the port is closed: the window goes
  };

  Form1Closing(MSComm& mscomm1, View view);

  // Esci or the frame. True when the port is closed at once and the window
  // may go now; the caller closes it. Once begun, a close is not begun again.
  bool Start();
  // From the front end's timer: one look at the line.
  void Look();
  // "Interrompi", or Esc on the notice: the rest is given up.
  void GiveUp();

  bool Active() const { return active_; }
  bool NoticeShown() const { return noticeShown_; }

 private:
  // One step of the close; false once an error has been reported.
  bool Step(bool& closed);

  MSComm& mscomm1_;
  View view_;
  bool active_ = false;
  bool noticeShown_ = false;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace brenvale
