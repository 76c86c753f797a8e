// Every report of the loader, as the window shows it and as the command
// prints it: the window has the problem and the action on a line each and
// the details in its box, and never a command line; the command prints the
// command to type where there is one.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "board_search.h"
#include "install_paths.h"
#include "loader_panel.h"
#include "port_reports.h"
#include "system_ports.h"
#include "upload_report.h"

namespace brenvale::upload {
namespace {

// The window, as the panel sees it: the text of each control.
class RecordingView : public LoaderView {
 public:
  std::map<std::string, std::string, std::less<>> texts;
  void SetText(std::string_view control, const std::string& text) override {
    texts[std::string(control)] = text;
  }
  void SetProgress(int) override {}
  void SetEnabled(std::string_view, bool) override {}
  void SetShown(std::string_view, bool) override {}
  void SetChoices(std::string_view, const std::vector<std::string>&, std::size_t) override {}
  bool Ask(const std::string&) override { return false; }
  void Close() override {}
  void Post(std::function<void()> task) override { task(); }
};

// On Windows nothing is installed with a command.
#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

AvrdudeEnd Said(const std::string& output) { return {.output = output, .exitStatus = 1}; }

AvrdudeEnd NoAnswerAt(unsigned alsoTried) {
  return {.output = "avrdude: stk500_recv(): programmer is not responding\n",
          .exitStatus = 1,
          .stopped = true,
          .stoppedBeforeTheBoard = true,
          .alsoTriedBaud = alsoTried};
}

struct Case {
  const char* what;
  PortReport report;
  std::string command;  // a line that the command prints, and the window never; "" for none
};

std::vector<Case> LoaderFailures() {
  const std::string gone = AvrdudeWordsForPorts().gone.front();
  const std::string lost = "avrdude: " + gone + "\n";
  AvrdudeEnd stoppedMidway = Said("Writing | ####\n");
  stoppedMidway.stopped = true;
  stoppedMidway.boardAnswered = true;
  AvrdudeEnd goneMidway = Said(lost);
  goneMidway.boardAnswered = true;
  goneMidway.writeCutShort = true;
  const UsbId uno{0x2341, 0x0043};
  const UsbId ch340{0x1a86, 0x7523};
  const std::vector<SerialPortInfo> ports{{"COM1", std::nullopt}, {"COM3", uno}};
  const std::vector<SerialPortInfo> boards{{"COM3", uno}, {"COM5", ch340}};
  const std::string sudoAptReinstall = kWindows ? "" : "sudo apt install --reinstall brenvale";
  return {
      {"no answer at 115200, --baud chosen", AvrdudeFailureReport(NoAnswerAt(0), "COM3", 115200),
       "brenvale-carica-sketch --porta COM3 --baud 57600"},
      {"no answer at 57600, --baud chosen", AvrdudeFailureReport(NoAnswerAt(0), "COM3", 57600),
       "brenvale-carica-sketch --porta COM3 --baud 115200"},
      {"no answer at either speed", AvrdudeFailureReport(NoAnswerAt(115200), "COM3", 57600),
       "indicala con l'opzione --porta"},
      {"stopped answering midway", AvrdudeFailureReport(stoppedMidway, "COM3", 115200), ""},
      {"gone midway, the write cut short", AvrdudeFailureReport(goneMidway, "COM3", 115200), ""},
      {"gone before answering", AvrdudeFailureReport(Said(lost), "COM3", 115200), ""},
      {"another microcontroller",
       AvrdudeFailureReport(Said("avrdude: Expected signature for ATmega328P is 1E 95 0F\n"
                                 "         Double check chip, or use -F to override this check.\n"),
                            "COM3", 115200),
       ""},
      {"verification",
       AvrdudeFailureReport(Said("avrdude: verification error, first mismatch at byte 0x0000\n"),
                            "COM3", 115200),
       ""},
      {"another exit", AvrdudeFailureReport(Said("avrdude: something else\n"), "COM3", 115200), ""},
      {"busy, as avrdude says",
       AvrdudeFailureReport(Said("avrdude: " + AvrdudeWordsForPorts().busy.front() + "\n"), "COM98",
                            115200),
       ""},
      {"busy, nobody named", BusyPortReport("COM3", "Device or resource busy", {}), ""},
      {"busy, held by the IDE", BusyPortReport("COM3", "", {"arduino (PID 4242)"}), ""},
      {"busy, ModemManager on an Uno", BusyPortReport("COM3", "", {"ModemManager (PID 1)"}, uno),
       ""},
      {"busy, ModemManager on a CH340",
       BusyPortReport("COM3", "", {"ModemManager (PID 1)", "arduino (PID 4242)"}, ch340),
       "ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\""},
      {"busy, ModemManager on a board of no known ids",
       BusyPortReport("COM3", "", {"ModemManager (PID 1)"}), ""},
      {"denied, dialout", DeniedPortReport("/dev/ttyACM0", "Permission denied", "dialout", "anna"),
       "sudo usermod -aG dialout anna"},
      {"denied, root", DeniedPortReport("/dev/ttyACM0", "Permission denied", "root", "anna"), ""},
      {"denied, no group known", DeniedPortReport("/dev/ttyACM0", "", "", "anna"), ""},
      {"held", HeldPortReport("COM3", {"brenvale (PID 42)"}), ""},
      {"a named port that is not there",
       NamedPortReport("COM7", "la porta non esiste su questo computer.", "Not found", ports),
       "brenvale-carica-sketch --porta COM1"},
      {"no board", NoBoardFoundReport(ports), "brenvale-carica-sketch --porta COM1"},
      {"no port at all", NoBoardFoundReport({}), ""},
      {"two boards", SeveralBoardsReport(boards), "brenvale-carica-sketch --porta COM3"},
      {"a board without a driver", NoDriverReport({.name = "", .usb = ch340, .noDriver = true}),
       ""},
      {"no sketch", SketchMissingReport("/somewhere/dimmer.hex"), sudoAptReinstall},
      {"a damaged sketch", DamagedSketchReport("/somewhere/dimmer.hex", "il file è vuoto"),
       sudoAptReinstall},
      {"a sketch the user may not read",
       UnreadableSketchReport("/somewhere/dimmer.hex", "Permission denied"), sudoAptReinstall},
      {"no avrdude", AvrdudeMissingReport(), kWindows ? "" : "sudo apt install avrdude"},
      {"avrdude will not start", AvrdudeNotStartedReport("Permission denied"),
       kWindows ? "" : "sudo apt install --reinstall avrdude"},
  };
}

// A shell command, or an option of the loader's command.
const std::regex kCommandLine(
    R"((^|[^a-z])(sudo|apt|tee|udevadm|usermod)([^a-z]|$)|(^|[\s'"(])--[a-z]|brenvale-carica-sketch)");

TEST(LoaderReportsTest, TheWindowShowsEachReportInThreePartsWithNoCommandLine) {
  for (const Case& c : LoaderFailures()) {
    SCOPED_TRACE(c.what);
    RecordingView window;
    ShowReport(window, c.report);
    const std::string problem = window.texts["Status"];
    const std::string action = window.texts["Action"];
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    EXPECT_FALSE(action.empty()) << problem;
    EXPECT_EQ(action.find('\n'), std::string::npos) << action;
    for (const auto& [control, text] : window.texts) {
      EXPECT_FALSE(std::regex_search(text, kCommandLine)) << control << ":\n" << text;
    }
  }
}

TEST(LoaderReportsTest, TheCommandPrintsProblemActionCommandAndThenTheDetails) {
  for (const Case& c : LoaderFailures()) {
    SCOPED_TRACE(c.what);
    const std::string printed = ReportText(c.report);
    std::string expected = c.report.problem + "\n" + c.report.action;
    if (!c.command.empty()) {
      ASSERT_NE(c.report.command.find(c.command), std::string::npos) << c.report.command;
      EXPECT_TRUE(std::regex_search(c.report.command, kCommandLine)) << c.report.command;
      expected += "\n" + c.report.command;
    } else {
      EXPECT_EQ(c.report.command, "");
    }
    if (!c.report.details.empty()) {
      expected += "\n\n" + c.report.details;
    }
    EXPECT_EQ(printed, expected);
  }
}

// avrdude's own words come last, under their heading, after what the
// loader says of them.
TEST(LoaderReportsTest, AvrdudesWordsGoInTheDetailsUnderTheirHeading) {
  const PortReport report = AvrdudeFailureReport(NoAnswerAt(115200), "COM3", 57600);
  EXPECT_EQ(report.problem, "Caricamento non riuscito: la scheda su COM3 non risponde.");
  EXPECT_EQ(report.details,
            "Non ha risposto né a 115200 né a 57600 baud, le velocità con cui il bootloader di "
            "Arduino riceve gli sketch.\n\nMessaggi originali di avrdude, in inglese:\n"
            "  avrdude: stk500_recv(): programmer is not responding");
}

// The holders that the system names, in the singular or the plural; the
// usual ones only where none is known; ModemManager with what stops it.
TEST(LoaderReportsTest, ABusyPortNamesWhatHoldsItAndWhatToDoAboutIt) {
  const std::string used = "Impossibile usare la porta COM3: la porta è già usata da ";
  const std::string why =
      "ModemManager, il servizio dei modem, prova con comandi AT ogni porta che sembra un modem, "
      "come quella della scheda: per qualche secondo la tiene occupata e fa ripartire la scheda. ";
  const std::string package =
      "La regola udev del pacchetto brenvale glielo impedisce per un Arduino Uno, da quando la "
      "scheda viene ricollegata; senza il pacchetto, va installato.";
  const std::string rule = AskTheTeacher("aggiungere la regola udev della scheda");
  const struct {
    std::vector<std::string> holders;
    std::optional<UsbId> board;
    PortReport report;
  } cases[] = {
      {{},
       std::nullopt,
       {used + "un altro programma.", "Chiudi il programma che usa la porta, poi prova di nuovo.",
        "Può essere, per esempio, il monitor seriale dell'IDE Arduino o Brenvale."}},
      {{"arduino (PID 42)"},
       UsbId{0x2341, 0x0043},
       {used + "arduino (PID 42).", "Chiudi quel programma, poi prova di nuovo.", ""}},
      {{"brenvale (PID 7)", "screen (PID 9)"},
       std::nullopt,
       {used + "brenvale (PID 7), screen (PID 9).", "Chiudi quei programmi, poi prova di nuovo.",
        ""}},
      {{"ModemManager (PID 812)"},
       UsbId{0x2341, 0x0043},
       {used + "ModemManager (PID 812).", "Scollega e ricollega la scheda, poi prova di nuovo.",
        why + package}},
      {{"ModemManager (PID 812)", "screen (PID 9)"},
       UsbId{0x2a03, 0x0001},
       {used + "ModemManager (PID 812), screen (PID 9).",
        "Scollega e ricollega la scheda, poi prova di nuovo.",
        why + package +
            "\nLa porta è usata anche da screen (PID 9): chiudi anche quel programma."}},
      {{"ModemManager (PID 812)"},
       UsbId{0x1a86, 0x7523},
       {.problem = used + "ModemManager (PID 812).",
        .action = rule,
        .details = why + "Glielo impedisce una regola udev con gli identificativi USB della "
                         "scheda, 1a86:7523.",
        .command = "La regola si scrive con i diritti di amministratore:\n"
                   "    echo 'SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1a86\", "
                   "ATTRS{idProduct}==\"7523\", SYMLINK+=\"COM4\", TAG+=\"uaccess\", "
                   "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee "
                   "/etc/udev/rules.d/70-brenvale-scheda.rules\n"
                   "    sudo udevadm control --reload\nPoi scollega e ricollega la scheda."}},
      {{"ModemManager (PID 812)"},
       std::nullopt,
       {used + "ModemManager (PID 812).", rule,
        why + "Glielo impedisce una regola udev con gli identificativi USB della scheda. Per un "
              "Arduino Uno basta quella del pacchetto brenvale: scollega e ricollega la "
              "scheda."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report.problem);
    const PortReport report = BusyPortReport("COM3", "", c.holders, c.board);
    EXPECT_EQ(report.problem, c.report.problem);
    EXPECT_EQ(report.action, c.report.action);
    EXPECT_EQ(report.details, c.report.details);
    EXPECT_EQ(report.command, c.report.command);
  }
}

// Joining root's group would give the user far more than the port: the
// command that grants access is given for any other group only.
TEST(LoaderReportsTest, AForbiddenPortNamesItsGroupAndTheCommandForAnyButRoot) {
  const PortReport dialout = DeniedPortReport("/dev/ttyACM0", "", "dialout", "anna");
  EXPECT_EQ(dialout.action, AskTheTeacher("aggiungere il tuo utente al gruppo dialout"));
  EXPECT_EQ(dialout.command,
            "Il comando, per chi ha i diritti di amministratore:\n    sudo usermod -aG dialout "
            "anna\nPoi esci dalla sessione e rientra.");
  EXPECT_EQ(dialout.details,
            "La porta appartiene al gruppo dialout: può usarla chi fa parte del gruppo, dopo "
            "essere rientrato nella sessione. La regola udev del pacchetto brenvale lascia usare "
            "un Arduino Uno all'utente della sessione aperta.");
  const PortReport root = DeniedPortReport("/dev/ttyACM0", "", "root", "anna");
  EXPECT_EQ(root.action, AskTheTeacher("darti accesso alla porta"));
  EXPECT_EQ(root.command, "");
  EXPECT_EQ(root.details.rfind("La porta appartiene al gruppo root, quello dell'amministratore: "
                               "il tuo utente non va aggiunto a quel gruppo.",
                               0),
            0U);
}

}  // namespace
}  // namespace brenvale::upload
