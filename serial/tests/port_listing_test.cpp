#include "port_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>

#include "serial_error.h"
#include "serial_port.h"
#include "system_message.h"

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

  // The report of a COM4 that is not there, where the package's rule is
  // installed or not.
  PortReport ReportWhenCom4IsMissing(bool packageRule = false) {
    const fs::path rule = root / "70-brenvale-com4.rules";
    if (packageRule) {
      Write(rule, "SUBSYSTEM==\"tty\"");
    } else {
      fs::remove(rule);
    }
    fs::create_directories(root / "lock");
    PosixSerialPort port([](int) { return std::string("/nonexistent/COM4"); }, {}, root,
                         root / "lock", rule);
    try {
      port.Open(4, LineSettings{});
    } catch (const SerialError& error) {
      return error.report();
    }
    return {"opened", "", ""};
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
  const PortReport report =
      ReportOfMissingPort(ListSerialPorts(root), {"Fai così.", {"Vai su {}.", "Torna."}});
  EXPECT_EQ(report.problem, "La scheda Arduino è su /dev/ttyACM0, non su COM4.");
  EXPECT_EQ(report.action, "Fai così.");
  EXPECT_EQ(report.details,
            "Per farlo a mano:\n1. Vai su /dev/ttyACM0.\n2. Torna.\n\nPorte seriali presenti: "
            "/dev/ttyACM0 (Arduino Uno, USB 2341:0043), /dev/ttyS0.");
  EXPECT_EQ(report.detailsLabel, "Mostra i passaggi per farlo a mano");
}

// The package's udev rule makes an Uno COM4; another board needs a line of
// its own, which the report gives with the board's ids for whoever helps.
// The pupil is told whom to ask and what to do then. The report ends with
// the port and the system's reason, and never sends the user to a group.
TEST_F(SysfsTree, TheReportSaysHowToMakeTheBoardCom4ForItsUsbIds) {
  PortReport report = ReportWhenCom4IsMissing();
  EXPECT_EQ(report.problem, "La scheda Arduino è su /dev/ttyACM0, non su COM4.");
  EXPECT_EQ(report.action,
            "Chiedi all'insegnante (o al tecnico della scuola) di installare il pacchetto "
            "brenvale: guida, capitolo 2.\nPoi scollega la scheda, ricollegala e avvia di nuovo "
            "Brenvale.");
  EXPECT_EQ(report.details.rfind("Per farlo a mano:\n1. Installa il pacchetto brenvale (guida, "
                                 "capitolo 2): la sua regola udev chiama /dev/COM4 la scheda.\n"
                                 "2. Scollega la scheda e ricollegala.\n\n",
                                 0),
            0u)
      << report.details;
  EXPECT_TRUE(
      report.details.ends_with("\n\nPorta: COM4 (/nonexistent/COM4)\nMotivo indicato dal "
                               "sistema: " +
                               SystemWords(ENOENT) + "\nCodice di errore: 2"))
      << report.details;
  // With the package installed, an Uno plugged in before needs plugging in again.
  report = ReportWhenCom4IsMissing(true);
  EXPECT_EQ(report.action, "Scollega la scheda, ricollegala e avvia di nuovo Brenvale.");
  EXPECT_EQ(report.details.rfind("Per farlo a mano:\nScollega la scheda e ricollegala: la regola "
                                 "udev del pacchetto brenvale, che è installato, chiama /dev/COM4 "
                                 "la scheda, ma solo quando viene collegata.\n\n",
                                 0),
            0u)
      << report.details;
  fs::remove(root / "class/tty/ttyACM0");
  PlugBoard("1a86", "7523", "ttyUSB0");
  report = ReportWhenCom4IsMissing(true);  // whose rule names an Uno only
  EXPECT_EQ(report.problem, "La scheda Arduino è su /dev/ttyUSB0, non su COM4.");
  EXPECT_EQ(report.action,
            "Chiedi all'insegnante (o al tecnico della scuola) di aggiungere la regola udev della "
            "scheda: guida, capitolo 4.\nPoi scollega la scheda, ricollegala e avvia di nuovo "
            "Brenvale.");
  EXPECT_EQ(report.details.rfind(
                "Per farlo a mano:\n1. Scrivi questa regola udev nel file "
                "/etc/udev/rules.d/70-brenvale-scheda.rules (guida, capitolo 4):\n"
                "    SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", "
                "SYMLINK+=\"COM4\", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"
                "2. Fai ricaricare a udev le sue regole (guida, capitolo 4).\n"
                "3. Scollega la scheda e ricollegala.\n\n",
                0),
            0u)
      << report.details;
  EXPECT_EQ(report.details.find("dialout"), std::string::npos);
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

// The three parts for every listing: the one port in the singular, the
// others in the plural.
TEST(PortAdviceTest, SaysWhatToDoWhateverPortsThereAre) {
  const SerialPortInfo uno{"COM3", UsbId{0x2341, 0x0043}};
  const SerialPortInfo clone{"COM5", UsbId{0x1a86, 0x7523}};
  const SerialPortInfo mouse{"COM6", UsbId{0x046d, 0xc077}};
  const SerialPortInfo builtIn{"COM1", std::nullopt};
  const SerialPortInfo unknown{"COM2", std::nullopt, false};  // listed, nothing more said
  const SerialPortInfo unknown8{"COM8", std::nullopt, false};
  const Com4Way way{"Fai così con {}.", {"Vai su {}."}};
  const struct {
    std::vector<SerialPortInfo> ports;
    PortReport report;
  } cases[] = {
      {{},
       {"Non c'è nessuna porta seriale: la scheda Arduino non è collegata.",
        "Collega la scheda al computer con il cavo USB e avvia di nuovo Brenvale.",
        "Brenvale usa la porta COM4, e questo computer non ha nessuna porta seriale. Se la "
        "scheda è collegata e non compare, forse il cavo è solo di ricarica: provane uno che "
        "porti anche i dati."}},
      {{builtIn, unknown},
       {"Brenvale non trova la scheda Arduino su COM4.",
        "Se la scheda è su COM2, assegnale COM4: premi \"Mostra i passaggi per farlo a mano\".\n"
        "Se la scheda non è collegata, collegala con il cavo USB e avvia di nuovo Brenvale.",
        "Per farlo a mano:\nVai su COM2.\n\nPorte seriali presenti: COM1, COM2.",
        "Mostra i passaggi per farlo a mano"}},
      {{unknown, mouse, unknown8},
       {"Brenvale non trova la scheda Arduino su COM4.",
        "Se la scheda è su COM2 o COM8, assegnale COM4: premi \"Mostra i passaggi per farlo a "
        "mano\".\nSe la scheda non è collegata, collegala con il cavo USB e avvia di nuovo "
        "Brenvale.",
        "Per farlo a mano:\nVai su la sua porta.\n\nPorte seriali presenti: COM2, COM6 (USB "
        "046d:c077), COM8.",
        "Mostra i passaggi per farlo a mano"}},
      {{mouse},
       {"Nessuna porta seriale di questo computer è una scheda Arduino.",
        "Collega la scheda al computer con il cavo USB e avvia di nuovo Brenvale.",
        "Porta seriale presente: COM6 (USB 046d:c077)."}},
      {{builtIn, uno, unknown},
       {"La scheda Arduino è su COM3, non su COM4.", "Fai così con COM3.",
        "Per farlo a mano:\nVai su COM3.\n\nPorte seriali presenti: COM1, COM3 (Arduino Uno, USB "
        "2341:0043), COM2.",
        "Mostra i passaggi per farlo a mano"}},
      {{uno, clone},
       {"Ci sono più schede Arduino (COM3, COM5), e nessuna è su COM4.",
        "Lascia collegata solo la scheda da usare e avvia di nuovo Brenvale.",
        "Per farlo a mano:\nVai su COM3.\n\nPorte seriali presenti: COM3 (Arduino Uno, USB "
        "2341:0043), COM5 (compatibile Arduino con chip CH340, USB 1a86:7523).",
        "Mostra i passaggi per farlo a mano"}},
  };
  for (const auto& c : cases) {
    const PortReport report = ReportOfMissingPort(c.ports, way);
    EXPECT_EQ(report.problem, c.report.problem);
    EXPECT_EQ(report.action, c.report.action);
    EXPECT_EQ(report.details, c.report.details);
    EXPECT_EQ(report.detailsLabel, c.report.detailsLabel);
  }
}

// Device Manager's entry as the listing gives it, else as the board's
// driver names it: FTDI's in English on every Windows.
TEST(PortAdviceTest, TheStepsNameTheBoardsEntryInDeviceManager) {
  SerialPortInfo uno{"COM3", UsbId{0x2341, 0x0043}};
  uno.entry = "Arduino Uno (COM3)";
  const struct {
    SerialPortInfo board;
    std::string entry;
  } cases[] = {
      {uno, "\"Arduino Uno (COM3)\""},
      {{"COM3", UsbId{0x2341, 0x0043}}, "\"Arduino Uno (COM3)\""},
      {{"COM7", UsbId{0x0403, 0x6001}}, "\"USB Serial Port (COM7)\""},
      {{"COM5", UsbId{0x1a86, 0x7523}}, "\"USB-SERIAL CH340 (COM5)\""},
  };
  for (const auto& c : cases) {
    const Com4Way way = DeviceManagerWay(&c.board);
    EXPECT_EQ(way.action,
              "Assegna COM4 alla scheda in Gestione dispositivi: premi \"Mostra i passaggi per "
              "farlo a mano\" e segui i passaggi.\nSolo un amministratore può cambiare il numero "
              "della porta: se il tuo account non lo è, chiedi all'insegnante (o al tecnico della "
              "scuola) di farlo.");
    const std::string steps = NumberedSteps(way.steps);
    EXPECT_NE(steps.find("\n2. Espandi \"Porte (COM e LPT)\".\n3. Fai clic con il pulsante destro "
                         "del mouse su " +
                         c.entry + " e scegli \"Proprietà\".\n"),
              std::string::npos)
        << steps;
    EXPECT_EQ(steps.find("per esempio"), std::string::npos) << steps;
  }
}

// The steps by hand on Windows, as the report gives them: one a line,
// numbered from 1, each one short sentence, Device Manager opened from the
// Start menu as every Windows from 7 to 11 lets it be.
TEST(PortAdviceTest, TheWindowsStepsByHandAreNumberedLinesOfOneStepEach) {
  SerialPortInfo uno{"COM3", UsbId{0x2341, 0x0043}};
  uno.entry = "Arduino Uno (COM3)";
  const SerialPortInfo unknown{"COM2", std::nullopt, false};
  const struct {
    std::vector<SerialPortInfo> ports;
    const SerialPortInfo* board;
  } cases[] = {{{uno}, &uno}, {{unknown}, nullptr}};
  for (const auto& c : cases) {
    const PortReport report = ReportOfMissingPort(c.ports, DeviceManagerWay(c.board));
    ASSERT_EQ(report.details.rfind("Per farlo a mano:\n", 0), 0u) << report.details;
    const std::string steps =
        report.details.substr(18, report.details.find("\n\n") - 18);  // up to the ports
    const std::regex numbered(R"(([0-9]+)\. [A-ZÈ][^\n]*\.)");
    int count = 0;
    for (std::size_t at = 0; at < steps.size();) {
      const std::size_t end = std::min(steps.find('\n', at), steps.size());
      const std::string line = steps.substr(at, end - at);
      std::smatch number;
      ASSERT_TRUE(std::regex_match(line, number, numbered)) << line;
      EXPECT_EQ(std::stoi(number[1]), ++count) << line;
      EXPECT_LE(line.size(), 150u) << line;
      at = end + 1;
    }
    EXPECT_GE(count, 6) << steps;
    EXPECT_EQ(steps.rfind("1. Scrivi \"Gestione dispositivi\" nel menu Start e premi Invio.\n", 0),
              0u)
        << steps;
    EXPECT_EQ(report.detailsLabel, "Mostra i passaggi per farlo a mano");
    EXPECT_NE(report.action.find("premi \"Mostra i passaggi per farlo a mano\""), std::string::npos)
        << report.action;
  }
}

// A board that Windows sees with no driver: what to install, by its ids,
// and where Device Manager shows it.
TEST(PortAdviceTest, ABoardWithoutADriverIsNamedWithTheDriverToInstall) {
  SerialPortInfo uno{"", UsbId{0x2341, 0x0043}};
  uno.entry = "Arduino Uno";
  uno.noDriver = true;
  SerialPortInfo clone{"", UsbId{0x1a86, 0x7523}};
  clone.entry = "USB2.0-Serial";
  clone.noDriver = true;
  const SerialPortInfo builtIn{"COM1", std::nullopt};
  PortReport report = ReportOfMissingPort({builtIn, uno}, DeviceManagerWay(nullptr));
  EXPECT_EQ(report.problem,
            "La scheda \"Arduino Uno\" è collegata, ma Windows non ha il driver per usarla.");
  EXPECT_EQ(
      report.action,
      "Chiedi all'insegnante (o al tecnico della scuola) di installare l'IDE Arduino 1.8.19, che "
      "porta con sé il driver della scheda: guida, capitolo 7.");
  EXPECT_EQ(report.details.rfind("In Gestione dispositivi la scheda compare sotto \"Altri "
                                 "dispositivi\" come \"Arduino Uno\", con un triangolo giallo",
                                 0),
            0u)
      << report.details;
  EXPECT_NE(report.details.find("Windows 7, 8 e 8.1 non hanno un driver"), std::string::npos);
  // The IDE 2 needs Windows 10: the one for 7 to 8.1 is the last of 1.8.
  EXPECT_NE(report.details.find("l'IDE Arduino 1.8.19, la versione dell'IDE per questi Windows: "
                                "su www.arduino.cc/en/software è sotto \"Legacy IDE (1.8.X)\"."),
            std::string::npos)
      << report.details;
  EXPECT_TRUE(report.details.ends_with("\n\nPorta seriale presente: COM1.")) << report.details;
  report = ReportOfMissingPort({clone}, DeviceManagerWay(nullptr));
  EXPECT_EQ(report.problem,
            "La scheda \"USB2.0-Serial\" è collegata, ma Windows non ha il driver per usarla.");
  EXPECT_EQ(report.action,
            "Chiedi all'insegnante (o al tecnico della scuola) di installare il driver CH340 di "
            "WCH, il produttore del chip: guida, capitolo 7.");
  EXPECT_NE(report.details.find("CH341SER.EXE"), std::string::npos);
  // A board on a port of its own comes first.
  const SerialPortInfo onCom3{"COM3", UsbId{0x2341, 0x0043}};
  EXPECT_EQ(ReportOfMissingPort({onCom3, uno}, DeviceManagerWay(&onCom3)).problem,
            "La scheda Arduino è su COM3, non su COM4.");
  const std::vector<SerialPortInfo> both{uno, onCom3};
  EXPECT_EQ(FirstBoard(both), &both[1]);
}

// Every report that the program shows in a window, in each of its parts,
// for each system: a window holds no command to type. What needs one, and
// what needs an administrator, a pupil asks the teacher for, with the
// guide's chapter, which has the commands; no line of the action has the
// pupil install, add or write anything.
TEST(PortAdviceTest, NoReportInAWindowHoldsACommandOrAsksThePupilForWhatNeedsAnAdministrator) {
  SerialPortInfo uno{"COM3", UsbId{0x2341, 0x0043}};
  uno.entry = "Arduino Uno (COM3)";
  const SerialPortInfo acm{"/dev/ttyACM0", UsbId{0x2341, 0x0043}};
  const SerialPortInfo clone{"/dev/ttyUSB0", UsbId{0x1a86, 0x7523}};
  const SerialPortInfo unknown{"COM2", std::nullopt, false};
  const SerialPortInfo mouse{"COM6", UsbId{0x046d, 0xc077}};
  std::vector<SerialPortInfo> driverless;
  for (const UsbId id : {UsbId{0x2341, 0x0043}, UsbId{0x1a86, 0x7523}, UsbId{0x0403, 0x6001}}) {
    driverless.push_back({"", id});
    driverless.back().noDriver = true;
  }
  const std::vector<std::vector<SerialPortInfo>> listings = {
      {},      {acm},           {clone},         {uno, clone},   {unknown},
      {mouse}, {driverless[0]}, {driverless[1]}, {driverless[2]}};
  std::vector<PortReport> reports;
  for (const Com4Way& way : {UdevWay(nullptr, false), UdevWay(&acm, false), UdevWay(&clone, false),
                             UdevWay(nullptr, true), UdevWay(&acm, true), UdevWay(&clone, true),
                             DeviceManagerWay(nullptr), DeviceManagerWay(&uno)}) {
    for (const std::vector<SerialPortInfo>& ports : listings) {
      reports.push_back(ReportOfMissingPort(ports, way));
    }
  }
  const std::vector<std::vector<std::string>> holdings = {
      {},
      {"arduino (PID 42)"},
      {"ModemManager (PID 812)"},
      {"ModemManager (PID 812)", "screen (PID 9)"}};
  for (const std::vector<std::string>& holders : holdings) {
    for (const std::optional<UsbId>& board :
         {std::optional<UsbId>(), std::optional(UsbId{0x2341, 0x0043}),
          std::optional(UsbId{0x1a86, 0x7523})}) {
      for (const bool packageRule : {false, true}) {
        reports.push_back(ReportOfBusyPort(holders, board, packageRule));
      }
    }
  }
  for (const char* group : {"dialout", "root"}) {
    for (const bool packageRule : {false, true}) {
      reports.push_back(ReportOfForbiddenPort(group, "anna", packageRule));
    }
  }
  reports.push_back(DeclinedConsentReport(1223));
  using Kind = SerialError::Kind;
  for (const Kind kind :
       {Kind::kMissing, Kind::kBusy, Kind::kAccessDenied, Kind::kNotSerial, Kind::kSettingsRefused,
        Kind::kOpenFailed, Kind::kLineFailed, Kind::kNotOpen, Kind::kAlreadyOpen}) {
    reports.push_back(SerialError(kind, "COM4", "/dev/COM4", SystemReason{"Errore", 5}).report());
  }
  const std::regex command(R"(\b(sudo|apt|apt-get|dpkg|tee|usermod|gpasswd|udevadm|echo|lsusb|)"
                           R"(devmgmt|cmd)\b|(^|\s)--?[a-z])");
  const std::regex pupilCannot(R"((^|\n)(Installa|Aggiungi|Scrivi|Esegui)\b)");
  for (const PortReport& report : reports) {
    for (const std::string* part : {&report.problem, &report.action, &report.details}) {
      EXPECT_FALSE(std::regex_search(*part, command)) << *part;
    }
    EXPECT_FALSE(std::regex_search(report.action, pupilCannot)) << report.action;
    EXPECT_FALSE(report.problem.empty());
  }
  EXPECT_EQ(reports.size(), 8 * listings.size() + 6 * holdings.size() + 4 + 1 + 9);
}

// The package's rule acts when a board is plugged in: where it is installed,
// the pupil plugs an Uno in again rather than asking for the package. A
// board that the rule does not name still needs a rule of its own.
TEST(PortAdviceTest, WhereThePackagesRuleIsInstalledAnUnoIsPluggedInAgain) {
  const std::string replug = "Scollega la scheda, ricollegala e avvia di nuovo Brenvale.";
  const std::string acts =
      "Il pacchetto brenvale è installato, ma la sua regola udev agisce solo quando la scheda "
      "viene collegata: per una scheda collegata prima, scollegala e ricollegala.";
  const std::vector<std::string> modemManager{"ModemManager (PID 812)"};
  PortReport report = ReportOfBusyPort(modemManager, UsbId{0x2341, 0x0043}, true);
  EXPECT_EQ(report.action, replug);
  EXPECT_TRUE(report.details.ends_with(acts)) << report.details;
  report = ReportOfBusyPort(modemManager, UsbId{0x2341, 0x0043}, false);
  EXPECT_EQ(report.action.rfind("Chiedi all'insegnante (o al tecnico della scuola) di installare "
                                "il pacchetto brenvale: guida, capitolo 2.\n",
                                0),
            0u)
      << report.action;
  EXPECT_EQ(report.details.find("è installato"), std::string::npos) << report.details;
  report = ReportOfBusyPort(modemManager, UsbId{0x1a86, 0x7523}, true);
  EXPECT_EQ(report.action.rfind("Chiedi all'insegnante (o al tecnico della scuola) di aggiungere "
                                "la regola udev della scheda: guida, capitolo 4.\n",
                                0),
            0u)
      << report.action;

  report = ReportOfForbiddenPort("dialout", "anna", true);
  EXPECT_EQ(report.action, replug +
                               "\nSe non basta, chiedi all'insegnante (o al tecnico della scuola) "
                               "di aggiungere il tuo utente al gruppo dialout: guida, capitolo 7.\n"
                               "Poi esci dalla sessione, rientra e avvia di nuovo Brenvale.");
  EXPECT_TRUE(report.details.ends_with(acts)) << report.details;
  report = ReportOfForbiddenPort("root", "anna", true);
  EXPECT_EQ(report.action, replug +
                               "\nSe non basta, chiedi all'insegnante (o al tecnico della scuola) "
                               "di darti accesso alla porta: guida, capitolo 7.");
  EXPECT_EQ(ReportOfForbiddenPort("root", "anna", false).action,
            "Chiedi all'insegnante (o al tecnico della scuola) di installare il pacchetto "
            "brenvale: guida, capitolo 2.\nPoi scollega la scheda, ricollegala e avvia di nuovo "
            "Brenvale.");
}

// The holders that the system names, in the singular or the plural; the
// usual ones only where none is known; ModemManager with what keeps it
// off, and the others to close as well.
TEST(PortAdviceTest, NamesWhatHoldsABusyPortAndWhatToDoAboutIt) {
  const std::string replug = "Poi scollega la scheda, ricollegala e avvia di nuovo Brenvale.";
  const struct {
    std::vector<std::string> holders;
    std::optional<UsbId> board;
    std::string problem;
    std::string action;
  } cases[] = {
      {{},
       std::nullopt,
       "La porta {} è già usata da un altro programma.",
       "Chiudi il programma che usa la porta e avvia di nuovo Brenvale."},
      {{"arduino (PID 42)"},
       UsbId{0x2341, 0x0043},
       "La porta {} è già usata da arduino (PID 42).",
       "Chiudi quel programma e avvia di nuovo Brenvale."},
      {{"brenvale (PID 7)", "screen (PID 9)"},
       std::nullopt,
       "La porta {} è già usata da brenvale (PID 7), screen (PID 9).",
       "Chiudi quei programmi e avvia di nuovo Brenvale."},
      {{"ModemManager (PID 812)", "screen (PID 9)"},
       UsbId{0x2a03, 0x0001},
       "La porta {} è già usata da ModemManager (PID 812), screen (PID 9).",
       "Chiudi screen (PID 9).\nChiedi all'insegnante (o al tecnico della scuola) di installare il "
       "pacchetto brenvale: guida, capitolo 2.\n" +
           replug},
      {{"ModemManager (PID 812)"},
       UsbId{0x1a86, 0x7523},
       "La porta {} è già usata da ModemManager (PID 812).",
       "Chiedi all'insegnante (o al tecnico della scuola) di aggiungere la regola udev della "
       "scheda: guida, capitolo 4.\n" +
           replug},
  };
  for (const auto& c : cases) {
    const PortReport report = ReportOfBusyPort(c.holders, c.board);
    EXPECT_EQ(report.problem, c.problem);
    EXPECT_EQ(report.action, c.action);
  }
  EXPECT_EQ(ReportOfBusyPort({}).details,
            "Può essere, per esempio, il monitor seriale dell'IDE Arduino o un altro Brenvale già "
            "aperto.");
  EXPECT_TRUE(ReportOfBusyPort({"ModemManager (PID 812)"}, UsbId{0x1a86, 0x7523})
                  .details.ends_with("\n    " + UdevRuleLine(UsbId{0x1a86, 0x7523})));
}

}  // namespace
}  // namespace brenvale
