#include "message_box_watcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

namespace brenvale::testing {

std::vector<ShownBox> AnswerMessageBoxes(const std::function<void()>& action) {
  std::vector<ShownBox> shown;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
      return;
    }
    shown.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                     box->windowModality() == Qt::ApplicationModal});
    box->button(QMessageBox::Ok)->click();
  });
  poll.start();
  action();
  poll.stop();
  return shown;
}

}  // namespace brenvale::testing
