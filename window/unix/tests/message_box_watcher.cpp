#include "message_box_watcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace brenvale::testing {

std::vector<ShownBox> AnswerMessageBoxes(const std::function<void()>& action, int key) {
  std::vector<ShownBox> shown;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&shown, key] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
      return;
    }
    shown.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                     box->windowModality() == Qt::ApplicationModal});
    if (key == 0) {
      box->button(QMessageBox::Ok)->click();
    } else {
      QWidget* focused = box->focusWidget();
      QTest::keyClick(focused != nullptr ? focused : box, static_cast<Qt::Key>(key));
    }
  });
  poll.start();
  action();
  poll.stop();
  return shown;
}

}  // namespace brenvale::testing
