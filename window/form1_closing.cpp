#include "form1_closing.h"

#include <utility>

#include "forms_runtime.h"

namespace brenvale {

Form1Closing::Form1Closing(MSComm& mscomm1, View view)
    : mscomm1_(mscomm1), view_(std::move(view)) {}

bool Form1Closing::Start() {
  if (active_) {
    return false;
  }
  active_ = true;
  started_ = std::chrono::steady_clock::now();
  bool closed = false;
  if (Step(closed) && !closed) {
    view_.lookAgain();
  }
  return closed;
}

void Form1Closing::Look() {
  bool closed = false;
  if (!Step(closed)) {
    return;
  }
  if (closed) {
    view_.closeWindow();
    return;
  }
  if (!noticeShown_ && std::chrono::steady_clock::now() - started_ >= kClosingNoticeDelay) {
    noticeShown_ = true;
    view_.showNotice();
  }
  view_.lookAgain();
}

void Form1Closing::GiveUp() {
  if (!active_) {
    return;
  }
  mscomm1_.AbandonOutput();
  view_.closeWindow();
}

// A line that stalls or fails is reported as any handler's error, and the
// event loop ends with 1; the window goes with the program.
bool Form1Closing::Step(bool& closed) {
  return RunHandler(mscomm1_, [this, &closed] { closed = mscomm1_.ContinueClosing(); });
}

}  // namespace brenvale
