#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "win32.h"

namespace brenvale::testing {

// A message box, or a task dialog as Wine makes it of standard controls.
struct ShownBox {
  std::wstring title;
  std::wstring text;
  bool hasIcon;
  bool onlyOk;
  bool ownerDisabled;                 // the window it belongs to took no input meanwhile
  std::vector<std::wstring> buttons;  // their captions, in tab order
  // A task dialog's parts: its main instruction, content and expandable
  // text (read while it is collapsed, too); its text is the first two.
  std::wstring instruction;
  std::wstring content;
  std::wstring expanded;
};

// The button that closes the box: OK, or a task dialog's "Chiudi" (of the
// ID of a Close or a Cancel).
HWND CloseButton(HWND box);

// Runs the action on this thread and, from another, answers every message
// box that this thread opens meanwhile, with its close button or, given a virtual key, with
// that key pressed on the control that has the focus; hands back what each showed. A box is
// answered once it has been open for the time a person takes to read it;
// one opened on top of it meanwhile is answered first.
std::vector<ShownBox> AnswerMessageBoxes(HWND owner, const std::function<void()>& action,
                                         WPARAM key = 0, std::chrono::milliseconds reading = {});

// What a message box shows, read through its controls.
ShownBox ReadMessageBox(HWND box, HWND owner);
ShownBox ReadSettledBox(HWND box, HWND owner);

}  // namespace brenvale::testing
