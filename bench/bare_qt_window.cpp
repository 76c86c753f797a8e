// The smallest Qt 6 Widgets program with a window: the yardstick for the
// start-up time and memory of brenvale.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare Qt window"));
  window.resize(721, 380);
  window.show();
  return QApplication::exec();
}
