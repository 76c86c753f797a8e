// Renders the main window, with COM4 on a pseudo-terminal, into a PNG file,
// to compare the look of two builds pixel by pixel:
//   window_screenshot OUT.png [CONTROL-WITH-FOCUS [down|down-elsewhere]]
//   window_screenshot --compare A.png B.png    prints the pixels that differ and
//                                              where; with DIFF_PNG=FILE, shows them
#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "form1_window.h"
#include "pseudo_terminal.h"
#include "serial_port.h"

int main(int argc, char* argv[]) {
  if (argc < 2) {
    return 2;
  }
  if (std::string(argv[1]) == "--compare" && argc == 4) {
    const QImage a(QString::fromLocal8Bit(argv[2]));
    const QImage b(QString::fromLocal8Bit(argv[3]));
    if (a.isNull() || a.size() != b.size()) {
      std::printf("sizes differ\n");
      return 1;
    }
    long differ = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        if (a.pixel(x, y) != b.pixel(x, y)) {
          ++differ;
          where |= QRect(x, y, 1, 1);
        }
      }
    }
    std::printf("%ld of %lld pixels differ", differ,
                static_cast<long long>(a.width()) * a.height());
    if (differ > 0) {
      std::printf(", within %dx%d+%d+%d; first: %08x against %08x", where.width(), where.height(),
                  where.x(), where.y(), a.pixel(where.topLeft()), b.pixel(where.topLeft()));
    }
    std::printf("\n");
    if (differ > 0 && std::getenv("DIFF_PNG") != nullptr) {
      QImage shown = a.copy(where.adjusted(-4, -4, 4, 4));
      QImage other = b.copy(where.adjusted(-4, -4, 4, 4));
      QImage both(shown.width(), shown.height() * 2 + 4, QImage::Format_RGB32);
      both.fill(Qt::white);
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
          both.setPixel(x, y, shown.pixel(x, y));
          both.setPixel(x, y + shown.height() + 4,
                        shown.pixel(x, y) == other.pixel(x, y) ? other.pixel(x, y) : 0xff00ff00);
        }
      }
      both.scaled(both.size() * 3).save(QString::fromLocal8Bit(std::getenv("DIFF_PNG")));
    }
    return differ == 0 ? 0 : 1;
  }
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  brenvale::testing::PseudoTerminal board;
  const std::string& path = board.SlavePath();
  brenvale::Form1Window form1(std::make_unique<brenvale::PosixSerialPort>(
      [path](int) { return path; }, std::chrono::milliseconds::zero()));
  if (!form1.Load()) {
    return 1;
  }
  form1.show();
  form1.activateWindow();
  if (!QTest::qWaitForWindowActive(&form1)) {
    return 1;
  }
  if (argc > 2) {
    form1.Control(argv[2])->setFocus();
  }
  if (argc > 3) {
    if (std::string(argv[3]) == "down-elsewhere") {  // pressed while another control has the focus
      form1.Control("Text1")->setFocus();
    }
    static_cast<QAbstractButton*>(form1.Control(argv[2]))->setDown(true);
  }
  QTest::qWait(100);
  return form1.grab().toImage().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
