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

// Runs the action and answers with OK every message box that it opens,
// handing back what each showed.
std::vector<ShownBox> AnswerMessageBoxes(const std::function<void()>& action);

}  // namespace brenvale::testing
