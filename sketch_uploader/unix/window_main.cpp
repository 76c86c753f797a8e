// brenvale-carica-sketch-finestra: the sketch loader's window, for those who
// start programs from the menu.
#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <clocale>

#include "loader_window.h"
#include "qt_application.h"

int main(int argc, char* argv[]) {
  const auto app = brenvale::StartApplication(argc, argv, brenvale::kLoaderWindowNeedsDisplay);
  // Qt has set the user's locale, for the system's reasons in their
  // language; numbers stay as the loader writes them.
  std::setlocale(LC_NUMERIC, "C");

  brenvale::upload::LoaderWindow window;
  // Made into the window's X property of every size, the icon would cost
  // the first show a tenth of its time. Read as the PNG that it is, with
  // Qt's own reader: a reader left to guess would load every image plugin
  // to ask it first.
  window.WhenOnScreen([] {
    QImageReader icon(QStringLiteral(":/brenvale.png"), "png");
    icon.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
  });
  window.show();
  return QApplication::exec();
}
