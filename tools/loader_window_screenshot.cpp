// Renders the loader's window into a PNG file, as it looks once it has
// found the board, or with --carica once it has put the sketch there:
//   scripts/with-com4 PORT loader_window_screenshot OUT.png [--carica]
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <string>

#include "loader_window.h"

int main(int argc, char* argv[]) {
  if (argc < 2) {
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  brenvale::upload::LoaderWindow window;
  window.show();
  // The window looks for the board once it shows.
  if (!QTest::qWaitFor([&window] { return window.Panel().Looked() && !window.Panel().Looking(); },
                       10000)) {
    return 1;
  }
  if (argc > 2 && std::string(argv[2]) == "--carica") {
    QTest::mouseClick(static_cast<QAbstractButton*>(window.Control("Upload")), Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    while (window.Panel().Uploading() && waited.elapsed() < 30000) {
      QTest::qWait(50);
    }
  }
  QTest::qWait(200);
  return window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
