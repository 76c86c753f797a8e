#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include "form1_window.h"
#include "qt_application.h"

int main(int argc, char* argv[]) {
  const auto app = brenvale::StartApplication(argc, argv);

  brenvale::Form1Window form1;
  if (!form1.Load()) {
    return 1;
  }
  form1.show();
  // The icon goes to the window manager once the window is up: decoding it
  // is no part of showing the window.
  QTimer icon;
  icon.setSingleShot(true);
  QObject::connect(&icon, &QTimer::timeout, [] {
    QApplication::setWindowIcon(QIcon(QPixmap(QStringLiteral(":/brenvale.png"), "PNG")));
  });
  icon.start(0);
  return brenvale::ReleaseSerialLine(form1.SerialComponent(), QApplication::exec());
}
