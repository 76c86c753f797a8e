#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <vector>

namespace brenvale::testing {

struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  bool applicationModal;
};

// Runs the action and answers every message box that it opens, with a click
// on OK or, given a key, with that key pressed in the box; hands back what
// each showed.
std::vector<ShownBox> AnswerMessageBoxes(const std::function<void()>& action, int key = 0);

}  // namespace brenvale::testing
