#include "port_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace brenvale {
namespace {

namespace fs = std::filesystem;

// A sysfs tree as Linux lays it out for an Arduino Uno on USB (ttyACM0), a
// real built-in UART (ttyS0, a PnP device), a built-in UART that the kernel
// registers though nothing is there (ttyS1, a platform device) and a virtual
// terminal (tty0).
class SysfsTree : public ::testing::Test {
 protected:
  SysfsTree() {
    const fs::path usb = root / "devices/pci0000:00/0000:00:14.0/usb1/1-2";
    Write(usb / "idVendor", "2341");
    Write(usb / "idProduct", "0043");
    Device(usb / "1-2:1.0", "usb", "ttyACM0");
    Device(root / "devices/pnp0/00:04", "pnp", "ttyS0");
    Device(root / "devices/platform/serial8250", "platform", "ttyS1");
    fs::create_directories(root / "class/tty/tty0");
  }
  ~SysfsTree() override { fs::remove_all(root); }

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  void Device(const fs::path& device, const std::string& bus, const std::string& tty) {
    fs::create_directories(device);
    fs::create_directories(root / "bus" / bus);
    fs::create_directory_symlink(root / "bus" / bus, device / "subsystem");
    fs::create_directories(device / "tty" / tty);
    fs::create_directories(root / "class/tty");
    fs::create_directory_symlink(device / "tty" / tty, root / "class/tty" / tty);
    fs::create_directory_symlink(device, device / "tty" / tty / "device");
  }

  fs::path root = fs::temp_directory_path() / ("sysfs-" + std::to_string(::getpid()));
};

TEST_F(SysfsTree, ListsTheRealPortsWithTheUsbIdsOfTheBoard) {
  const auto ports = ListSerialPorts(root);
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].name, "/dev/ttyACM0");
  ASSERT_TRUE(ports[0].usb.has_value());
  EXPECT_EQ(ports[0].usb->vendor, 0x2341u);
  EXPECT_EQ(ports[0].usb->product, 0x0043u);
  EXPECT_EQ(ports[1].name, "/dev/ttyS0");
  EXPECT_FALSE(ports[1].usb.has_value());
}

TEST_F(SysfsTree, TheReportForAMissingCom4NamesTheArduinoAndHowToMakeItCom4) {
  EXPECT_EQ(MissingPortAdvice(ListSerialPorts(root), "fai così con {}"),
            "Porte seriali presenti: /dev/ttyACM0 (Arduino Uno, USB 2341:0043), /dev/ttyS0.\n"
            "La scheda Arduino è su /dev/ttyACM0: per farla diventare COM4 fai così con "
            "/dev/ttyACM0.");
}

TEST(PortAdviceTest, SaysWhatToDoWhateverPortsThereAre) {
  const SerialPortInfo uno{"COM3", UsbId{0x2341, 0x0043}};
  const SerialPortInfo clone{"COM5", UsbId{0x1a86, 0x7523}};
  const SerialPortInfo mouse{"COM6", UsbId{0x046d, 0xc077}};
  const SerialPortInfo builtIn{"COM1", std::nullopt};
  const SerialPortInfo unknown{"COM2", std::nullopt, false};  // listed, nothing more said
  const SerialPortInfo unknown8{"COM8", std::nullopt, false};
  const struct {
    std::vector<SerialPortInfo> ports;
    std::string advice;
  } cases[] = {
      {{},
       "Non c'è nessuna porta seriale: collega la scheda al computer con il cavo USB e avvia di "
       "nuovo Brenvale."},
      {{builtIn, unknown},
       "Porte seriali presenti: COM1, COM2.\nSe la scheda è su COM2, per farla diventare COM4 "
       "vai su COM2."},
      {{unknown, mouse, unknown8},
       "Porte seriali presenti: COM2, COM6 (USB 046d:c077), COM8.\nSe la scheda è su una di "
       "queste (COM2, COM8), per farla diventare COM4 vai su la sua porta."},
      {{builtIn, mouse},
       "Porte seriali presenti: COM1, COM6 (USB 046d:c077).\nNessuna sembra una scheda "
       "Arduino: collega la scheda con il cavo USB e avvia di nuovo Brenvale."},
      {{builtIn, uno, unknown},
       "Porte seriali presenti: COM1, COM3 (Arduino Uno, USB 2341:0043), COM2.\nLa scheda "
       "Arduino è su COM3: per farla diventare COM4 vai su COM3."},
      {{uno, clone},
       "Porte seriali presenti: COM3 (Arduino Uno, USB 2341:0043), COM5 (compatibile Arduino "
       "(CH340), USB 1a86:7523).\nSembrano schede Arduino: COM3, COM5. Lascia collegata solo "
       "quella da usare; per farla diventare COM4 vai su COM3."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MissingPortAdvice(c.ports, "vai su {}"), c.advice);
  }
  EXPECT_EQ(BusyPortAdvice({"arduino (PID 42)"}),
            "La porta è usata da: arduino (PID 42).\nChiudi quel programma e avvia di nuovo "
            "Brenvale (per esempio il monitor seriale dell'IDE Arduino tiene occupata la porta).");
}

}  // namespace
}  // namespace brenvale
