#include <QApplication>
#include <QIcon>

#include "form1_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brenvale"));
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/brenvale.png")));

  brenvale::Form1Window form1;
  if (!form1.Load()) {
    return 1;
  }
  form1.show();
  return brenvale::ReleaseSerialLine(form1.SerialComponent(), QApplication::exec());
}
