#include "message_box_watcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>

namespace brenvale::testing {
namespace {

// Every message box that shows, as it shows: one opened under another, or
// one that an ending event loop closes before it is answered, counts too.
class ShowRecorder : public QObject {
 public:
  explicit ShowRecorder(std::vector<ShownBox>& shown) : shown_(shown) {
    qApp->installEventFilter(this);
  }
  ~ShowRecorder() override { qApp->removeEventFilter(this); }
  ShowRecorder(const ShowRecorder&) = delete;
  ShowRecorder& operator=(const ShowRecorder&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box != nullptr && event->type() == QEvent::Show) {
      shown_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                        box->windowModality() == Qt::ApplicationModal, box->informativeText(),
                        box->detailedText()});
    }
    return false;
  }

 private:
  std::vector<ShownBox>& shown_;
};

}  // namespace

std::vector<ShownBox> AnswerMessageBoxes(const std::function<void()>& action, int key,
                                         std::chrono::milliseconds reading) {
  std::vector<ShownBox> shown;
  const ShowRecorder recorder(shown);
  QTimer poll;
  poll.setInterval(5);
  std::size_t known = 0;
  auto since = std::chrono::steady_clock::now();  // the box on top is shown
  QObject::connect(&poll, &QTimer::timeout, [&shown, &known, &since, key, reading] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (shown.size() != known) {
      known = shown.size();
      since = now;
    }
    if (now - since < reading) {
      return;
    }
    since = now;  // for the box that it uncovers
    if (key == 0) {
      QAbstractButton* answer = box->button(QMessageBox::Ok);
      (answer != nullptr ? answer : box->button(QMessageBox::Close))->click();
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
