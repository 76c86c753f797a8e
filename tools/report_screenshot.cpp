// Renders the program's report for a missing COM4, with its details open,
// into a PNG file, for its picture in docs/developers/window-and-reports.md:
//   report_screenshot OUT.png
// The computer it shows has one serial port, an Arduino Uno on /dev/ttyACM0
// (a sysfs tree of its own stands in), and no /dev/COM4.
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "form1_window.h"
#include "qt_application.h"
#include "serial_port.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCom4[] = "/dev/COM4";

// sysfs as Linux lays it out for an Uno on USB as ttyACM0.
void PlugUno(const fs::path& root) {
  const fs::path usb = root / "devices/pci0000:00/0000:00:14.0/usb1/1-1";
  fs::create_directories(usb);
  std::ofstream(usb / "idVendor") << "2341\n";
  std::ofstream(usb / "idProduct") << "0043\n";
  const fs::path device = usb / "1-1:1.0";
  fs::create_directories(device / "tty/ttyACM0");
  fs::create_directories(root / "bus/usb");
  fs::create_directory_symlink(root / "bus/usb", device / "subsystem");
  fs::create_directories(root / "class/tty");
  fs::create_directory_symlink(device / "tty/ttyACM0", root / "class/tty/ttyACM0");
  fs::create_directory_symlink(device, device / "tty/ttyACM0/device");
}

// Once the report is open: its details shown, the box saved, the box closed.
bool SaveTheReport(QMessageBox& box, const QString& file) {
  // Qt's button for the details, by its label in Qt's Italian texts.
  const QString showDetails = QCoreApplication::translate("QMessageBox", "Show Details...");
  for (QPushButton* button : box.findChildren<QPushButton*>()) {
    if (button->text() == showDetails) {
      std::printf("%s\n", qPrintable(showDetails));
      button->click();
    }
  }
  QTest::qWait(200);
  const bool saved = box.grab().save(file);
  box.done(QMessageBox::Close);
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2 || fs::exists(kCom4)) {
    std::fprintf(stderr, "uso: report_screenshot OUT.png, su un computer senza %s\n", kCom4);
    return 2;
  }
  const std::unique_ptr<QApplication> app = brenvale::StartApplication(argc, argv);
  const fs::path sysfs = fs::temp_directory_path() / ("report-sysfs-" + std::to_string(getpid()));
  PlugUno(sysfs);
  bool saved = false;
  const QString file = QString::fromLocal8Bit(argv[1]);
  QTimer look;  // for the report, which the window's start opens and waits on
  QObject::connect(&look, &QTimer::timeout, [&look, &saved, file] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      look.stop();
      saved = SaveTheReport(*box, file);
    }
  });
  look.start(50);
  brenvale::Form1Window form1(std::make_unique<brenvale::PosixSerialPort>(
      [](int) { return std::string(kCom4); }, std::chrono::milliseconds::zero(), sysfs));
  const bool loaded = form1.Load();
  fs::remove_all(sysfs);
  return !loaded && saved ? 0 : 1;
}
