#include "port_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "serial_error.h"
#include "serial_port.h"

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
    PlugBoard("2341", "0043", "ttyACM0");
    Device(root / "devices/pnp0/00:04", "pnp", "ttyS0");
    Device(root / "devices/platform/serial8250", "platform", "ttyS1");
    fs::create_directories(root / "class/tty/tty0");
  }
  ~SysfsTree() override { fs::remove_all(root); }

  void PlugBoard(const std::string& vendor, const std::string& product, const std::string& tty) {
    const fs::path usb = root / "devices/pci0000:00/0000:00:14.0/usb1" / ("1-" + tty);
    Write(usb / "idVendor", vendor);
    Write(usb / "idProduct", product);
    Device(usb / "1.0", "usb", tty);
  }

  // What the report of a COM4 that is not there says after the facts.
  std::string AdviceWhenCom4IsMissing() {
    PosixSerialPort port([](int) { return std::string("/nonexistent/COM4"); }, {}, root);
    try {
      port.Open(4, LineSettings{});
    } catch (const SerialError& error) {
      const std::string report = error.what();
      return report.substr(report.find("\n\n") + 2);
    }
    return "opened";
  }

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
  EXPECT_EQ(ports[0].usb, (UsbId{0x2341, 0x0043}));
  EXPECT_EQ(ports[1].name, "/dev/ttyS0");
  EXPECT_FALSE(ports[1].usb.has_value());
}

TEST_F(SysfsTree, TheReportForAMissingCom4NamesTheArduinoAndHowToMakeItCom4) {
  EXPECT_EQ(MissingPortAdvice(ListSerialPorts(root), "fai così con {}"),
            "Porte seriali presenti: /dev/ttyACM0 (Arduino Uno, USB 2341:0043), /dev/ttyS0.\n"
            "La scheda Arduino è su /dev/ttyACM0: per farla diventare COM4 fai così con "
            "/dev/ttyACM0.");
}

// The package's udev rule makes an Uno COM4; another board needs a line of
// its own, which the report gives with the board's ids.
TEST_F(SysfsTree, TheReportSaysHowToMakeTheBoardCom4ForItsUsbIds) {
  EXPECT_NE(AdviceWhenCom4IsMissing().find(
                "La scheda Arduino è su /dev/ttyACM0: per farla diventare COM4 installa il "
                "pacchetto brenvale, se non l'hai già fatto: la sua regola udev la chiama "
                "/dev/COM4; poi scollega e ricollega la scheda."),
            std::string::npos);
  fs::remove(root / "class/tty/ttyACM0");
  PlugBoard("1a86", "7523", "ttyUSB0");
  EXPECT_NE(AdviceWhenCom4IsMissing().find(
                "La scheda Arduino è su /dev/ttyUSB0: per farla diventare COM4 scrivi la regola "
                "udev della scheda con il comando\n"
                "    echo 'SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1a86\", "
                "ATTRS{idProduct}==\"7523\", SYMLINK+=\"COM4\", TAG+=\"uaccess\", "
                "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee "
                "/etc/udev/rules.d/70-brenvale-scheda.rules\n"
                "poi esegui sudo udevadm control --reload, scollega e ricollega la scheda."),
            std::string::npos)
      << AdviceWhenCom4IsMissing();
}

// What the advice calls an Uno is exactly what the package's rule names.
TEST(UdevRuleTest, NamesEveryUnoThatTheReportRecognisesAndNothingElse) {
  std::ifstream rules(BRENVALE_UDEV_RULE);
  ASSERT_TRUE(rules) << BRENVALE_UDEV_RULE;
  const std::regex line(
      R"re(ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})")re");
  int named = 0;
  for (std::string text; std::getline(rules, text);) {
    if (std::smatch ids; std::regex_search(text, ids, line)) {
      const UsbId id{static_cast<unsigned>(std::stoul(ids[1], nullptr, 16)),
                     static_cast<unsigned>(std::stoul(ids[2], nullptr, 16))};
      EXPECT_TRUE(IsArduinoUno(id)) << text;
      EXPECT_EQ(text, UdevRuleLine(id));
      // ModemManager would probe the board, reset it and hold its port.
      EXPECT_NE(text.find(", ENV{ID_MM_DEVICE_IGNORE}=\"1\""), std::string::npos) << text;
      ++named;
    }
  }
  int unos = 0;
  for (const unsigned vendor : {0x2341U, 0x2a03U}) {
    for (unsigned product = 0; product <= 0xFFFF; ++product) {
      unos += IsArduinoUno(UsbId{vendor, product}) ? 1 : 0;
    }
  }
  EXPECT_EQ(named, unos);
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
  EXPECT_EQ(AccessDeniedAdvice("dialout", "anna"),
            "La porta appartiene al gruppo dialout. Per usarla aggiungi il tuo utente a quel "
            "gruppo con il comando\n    sudo usermod -aG dialout anna\npoi esci dalla sessione e "
            "rientra. In alternativa, se non l'hai già fatto, installa il pacchetto brenvale: la "
            "sua regola udev lascia usare un Arduino Uno all'utente della sessione aperta.");
  EXPECT_EQ(AccessDeniedAdvice("root", "anna"),
            "La porta appartiene al gruppo root, quello dell'amministratore: non aggiungervi il "
            "tuo utente. Per usarla, se non l'hai già fatto, installa il pacchetto brenvale: la "
            "sua regola udev lascia usare un Arduino Uno all'utente della sessione aperta.");
}

// The holders that the system names, in the singular or the plural; the
// usual ones only where none is known; ModemManager with what stops it.
TEST(PortAdviceTest, NamesWhatHoldsABusyPortAndWhatToDoAboutIt) {
  const std::string why =
      "ModemManager prova con comandi AT ogni porta che sembra un modem, come quella della "
      "scheda: per qualche secondo la tiene occupata e fa ripartire la scheda. ";
  const std::string package =
      "La regola udev del pacchetto brenvale glielo impedisce: se non l'hai già fatto, installa "
      "il pacchetto; poi scollega e ricollega la scheda e prova di nuovo.";
  const struct {
    std::vector<std::string> holders;
    std::optional<UsbId> board;
    std::string advice;
  } cases[] = {
      {{},
       std::nullopt,
       "Chiudi il programma che usa la porta (può essere, per esempio, il monitor seriale "
       "dell'IDE Arduino o un altro Brenvale già aperto) e prova di nuovo."},
      {{"arduino (PID 42)"},
       UsbId{0x2341, 0x0043},
       "La porta è usata da: arduino (PID 42).\nChiudi quel programma e prova di nuovo."},
      {{"brenvale (PID 7)", "screen (PID 9)"},
       std::nullopt,
       "La porta è usata da: brenvale (PID 7), screen (PID 9).\nChiudi quei programmi e prova "
       "di nuovo."},
      {{"ModemManager (PID 812)"},
       UsbId{0x2341, 0x0043},
       "La porta è usata da: ModemManager (PID 812).\n" + why + package},
      {{"ModemManager (PID 812)", "screen (PID 9)"},
       UsbId{0x2a03, 0x0001},
       "La porta è usata da: ModemManager (PID 812), screen (PID 9).\n" + why + package +
           "\nChiudi anche screen (PID 9)."},
      {{"ModemManager (PID 812)"},
       UsbId{0x1a86, 0x7523},
       "La porta è usata da: ModemManager (PID 812).\n" + why +
           "Per impedirglielo scrivi la regola udev della scheda con il comando\n"
           "    echo 'SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1a86\", "
           "ATTRS{idProduct}==\"7523\", SYMLINK+=\"COM4\", TAG+=\"uaccess\", "
           "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee "
           "/etc/udev/rules.d/70-brenvale-scheda.rules\npoi esegui sudo udevadm control "
           "--reload, scollega e ricollega la scheda e prova di nuovo."},
      {{"ModemManager (PID 812)"},
       std::nullopt,
       "La porta è usata da: ModemManager (PID 812).\n" + why +
           "La regola udev del pacchetto brenvale glielo impedisce per un Arduino Uno, quella "
           "della guida per un'altra scheda: se non l'hai già fatto, installa il pacchetto o "
           "aggiungi la regola con gli id USB della scheda; poi scollega e ricollega la scheda e "
           "prova di nuovo."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BusyPortAdvice(c.holders, c.board), c.advice);
  }
}

}  // namespace
}  // namespace brenvale
