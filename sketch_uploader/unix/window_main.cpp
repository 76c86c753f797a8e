// brenvale-carica-sketch-finestra: the sketch loader's window, for those who
// start programs from the menu.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <clocale>

#include "loader_window.h"
#include "qt_application.h"

int main(int argc, char* argv[]) {
  const auto app = brenvale::StartApplication(argc, argv, brenvale::kLoaderWindowNeedsDisplay);
  // Qt has set the user's locale, for the system's reasons in their
  // language; numbers stay as the loader writes them.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setWindowIcon(QIcon(QPixmap(QStringLiteral(":/brenvale.png"), "PNG")));

  brenvale::upload::LoaderWindow window;
  window.show();
  return QApplication::exec();
}
