#pragma once

#include <QMessageBox>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

namespace brenvale::testing {

struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  bool applicationModal;
  QString informativeText;  // an error report's second and third parts
  QString detailedText;
};

// Runs the action and answers every message box that it opens, with a click
// on OK (Close, for an error report) or, given a key, with that key pressed in the box; hands back
// what each showed. A box is answered once it has been open for the time a person takes to read it,
// during which the event loop runs under it.
std::vector<ShownBox> AnswerMessageBoxes(const std::function<void()>& action, int key = 0,
                                         std::chrono::milliseconds reading = {});

}  // namespace brenvale::testing
