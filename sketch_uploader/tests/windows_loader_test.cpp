// The Windows loader under Wine, as a user runs it: the command and the
// window put the sketch on the emulated Uno, started blank, on COM4, and
// then brenvale.exe sets the duty of pin 9; each failure the command names
// ends it with its report and status 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "captured_run.h"
#include "child_process.h"
#include "emulator_process.h"
#include "pages_written.h"
#include "pseudo_terminal.h"
#include "sketch_variants.h"
#include "wine_ports.h"

namespace brenvale::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using uno::testing::EmulatorProcess;
using uno::testing::PwmLine;

const fs::path kBuild = BRENVALE_WINDOWS_BUILD;

struct WineRun {
  int status = -1;
  std::string output;  // stdout and stderr, CRLF as LF
  double seconds = 0;
};

WineRun Wine(const std::vector<std::string>& argv) {
  std::vector<std::string> command{"wine"};
  command.insert(command.end(), argv.begin(), argv.end());
  const auto start = std::chrono::steady_clock::now();
  upload::CapturedRun run = upload::RunCaptured({.argv = command,
                                                 .program = {},
                                                 .workingDirectory = {},
                                                 .extraEnv = {},
                                                 .contained = false,
                                                 .input = {}});
  WineRun result{.status = run.started ? run.exitStatus : -1, .output = {}, .seconds = 0};
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const char c : run.output) {
    if (c != '\r') {
      result.output += c;
    }
  }
  std::printf("  (uscita %d, %.1f s)\n%s\n", result.status, result.seconds, result.output.c_str());
  return result;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string ReadProc(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether a process runs in this test's Wine prefix, not in another test's
// beside it.
bool InOurPrefix(const fs::path& process) {
  const char* prefix = std::getenv("WINEPREFIX");
  const std::string ours = std::string("WINEPREFIX=") + (prefix != nullptr ? prefix : "") + '\0';
  return ('\0' + ReadProc(process / "environ")).find('\0' + ours) != std::string::npos;
}

// How many avrdude.exe processes this test's Wine prefix runs.
int AvrdudesRunning() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    if (ReadProc(entry.path() / "comm").starts_with("avrdude") && InOurPrefix(entry.path())) {
      ++count;
    }
  }
  return count;
}

// The command run while the test does something to the board, and when it
// ended.
class WineInBackground {
 public:
  explicit WineInBackground(const std::vector<std::string>& argv)
      : run_(std::async(std::launch::async, [this, argv] {
          WineRun run = Wine(argv);
          end_ = Clock::now();
          return run;
        })) {}
  WineRun Result() { return run_.get(); }
  Clock::time_point End() const { return end_; }

 private:
  Clock::time_point end_;
  std::future<WineRun> run_;
};

void ExpectReport(const WineRun& run, int status, const std::vector<std::string>& parts) {
  EXPECT_EQ(run.status, status);
  for (const std::string& part : parts) {
    EXPECT_NE(run.output.find(part), std::string::npos) << "missing: " << part;
  }
}

std::string Driver(const std::string& arguments) {
  return Shell("wine '" + (kBuild / "sketch_uploader/tests/loader_driver.exe").string() + "' " +
               arguments + " 2>/dev/null")
      .output;
}
int DriverStatus(const std::string& arguments) {
  return Shell("wine '" + (kBuild / "sketch_uploader/tests/loader_driver.exe").string() + "' " +
               arguments + " >/dev/null 2>&1")
      .status;
}
int Form1Driver(const std::string& arguments) {
  return Shell("wine '" + (kBuild / "window/windows/tests/form1_driver.exe").string() + "' " +
               arguments + " >/dev/null 2>&1")
      .status;
}

// brenvale.exe, with its window shown.
class Brenvale {
 public:
  Brenvale() : process_({"wine", (kBuild / "brenvale.exe").string()}) {
    EXPECT_EQ(Form1Driver("wait-window 30"), 0) << "Brenvale's window did not appear";
  }
  // Sends 128 and quits with Esci.
  void Send128AndQuit(EmulatorProcess& board) {
    EXPECT_NE(board.WaitFor("Sketch avviato", 5s), "");  // its open restarts the board
    Form1Driver("set-text 128");
    Form1Driver("click Command1");
    EXPECT_EQ(board.WaitFor("PWM pin 9: ", 5s), PwmLine(0));
    EXPECT_EQ(board.WaitFor("PWM pin 9: ", 5s), PwmLine(128));
    Quit();
  }
  void Quit() {
    Form1Driver("click Command3");
    EXPECT_EQ(process_.Exit(15s), 0);
  }

 private:
  ChildProcess process_;
};

// The files of the unpacked zip, or some of them, in a folder of the
// prefix whose name the ANSI code page cannot spell.
class UnpackedFolder {
 public:
  explicit UnpackedFolder(const std::vector<std::string>& files) {
    const char* prefix = std::getenv("WINEPREFIX");
    folder_ = fs::path(prefix != nullptr ? prefix : "/nonexistent") / "drive_c/users" / "Nicolò ζ" /
              "Brenvale";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const std::string& file : files) {
      fs::copy_file(kBuild / file, folder_ / file);
    }
  }
  ~UnpackedFolder() { fs::remove_all(folder_.parent_path()); }
  UnpackedFolder(const UnpackedFolder&) = delete;
  UnpackedFolder& operator=(const UnpackedFolder&) = delete;
  std::string Exe(const std::string& name) const { return (folder_ / name).string(); }

 private:
  fs::path folder_;
};

const std::vector<std::string> kZipLoader{"brenvale-carica-sketch.exe", "avrdude.exe",
                                          "avrdude.conf", "dimmer.hex"};

TEST(WindowsLoaderTest, TheCommandWithNoArgumentsFlashesTheBlankBoardOnCom4) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  MapWinePortAndRestart(4, board.PortPath());
  const UnpackedFolder unpacked(kZipLoader);

  ExpectReport(Wine({unpacked.Exe("brenvale-carica-sketch.exe")}), 0,
               {"Carico lo sketch dimmer sulla scheda collegata a COM4, a 115200 baud...\n",
                "Scrittura dello sketch: 100%", "Verifica: 100%", "Fatto in ",
                "Ora la scheda esegue i comandi di Brenvale."});
  EXPECT_NE(board.WaitFor("Sketch caricato dal bootloader: ", 5s), "");
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  // One reset per upload: avrdude's own open, none for the loader's checks.
  EXPECT_EQ(std::count_if(board.seen.begin(), board.seen.end(),
                          [](const std::string& line) { return line.starts_with("Porta aperta"); }),
            1);
  Brenvale().Send128AndQuit(board);
}

// While Brenvale holds COM4 the window says so; once Brenvale is closed,
// Carica puts the sketch on the board, with avrdude's progress on the bar.
TEST(WindowsLoaderTest, TheWindowNamesBrenvaleOnCom4AndThenCaricaFlashesTheBoard) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  MapWinePortAndRestart(4, board.PortPath());
  auto brenvale = std::make_unique<Brenvale>();

  ChildProcess loader({"wine", (kBuild / "brenvale-carica-sketch-finestra.exe").string()});
  ASSERT_EQ(DriverStatus("wait-window 30"), 0) << "the loader's window did not appear";
  EXPECT_EQ(Driver("wait-text Board occupata 10"), "Scheda: COM4, occupata");
  const std::string busy = Driver("text Status");
  EXPECT_NE(busy.find("Impossibile usare la porta COM4: la porta è già usata da Brenvale (PID "),
            std::string::npos)
      << busy;
  EXPECT_EQ(Driver("text Action"), "Chiudi quel programma, poi prova di nuovo.");
  EXPECT_EQ(Driver("focused"), "Port");
  // Active Accessibility names the box after the label just before it.
  EXPECT_EQ(Driver("name Report"), "Dettagli:");
  EXPECT_EQ(Driver("name Upload"), "Carica");
  brenvale->Quit();
  brenvale.reset();

  Driver("click Upload");
  const std::string done = Driver("wait-text Status 'Fatto in ' 30");
  EXPECT_NE(done.find("lo sketch dimmer è sulla scheda e la verifica è riuscita."),
            std::string::npos)
      << done;
  EXPECT_EQ(Driver("text Action"), "Premi \"Avvia Brenvale\" per dare i comandi alla scheda.");
  EXPECT_NE(Driver("text Report").find("Ora la scheda esegue i comandi di Brenvale."),
            std::string::npos);
  EXPECT_EQ(Driver("text Step"), "Fatto");
  EXPECT_EQ(Driver("progress"), "100");
  EXPECT_EQ(DriverStatus("enabled Upload"), 0);
  EXPECT_NE(board.WaitFor("Sketch caricato dal bootloader: ", 5s), "");
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  EXPECT_EQ(Driver("focused"), "Close");  // from the list, which took no input meanwhile
  EXPECT_EQ(DriverStatus("shown Start"), 0);
  Driver("key escape");
  EXPECT_EQ(loader.Exit(10s), 0);

  Brenvale().Send128AndQuit(board);
}

std::string LoaderWindowExe() { return (kBuild / "brenvale-carica-sketch-finestra.exe").string(); }

// The programs of this build, by their exe's name, that still run in this
// test's prefix. Wine gives the path as Z:\\...\\NAME.
int StillRunning(const std::string& exe) {
  std::string path;
  for (const char c : (kBuild / exe).string()) {
    path += c == '/' ? '\\' : c;
  }
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    if (ReadProc(entry.path() / "cmdline").find(path) != std::string::npos &&
        InOurPrefix(entry.path())) {
      ++count;
    }
  }
  return count;
}

int AvrdudesLeft() { return StillRunning("avrdude.exe"); }

// Brenvale's window goes before its process, which holds its claim on COM4
// to the end: a loader started between the two finds COM4 busy.
bool BrenvaleEnds(std::chrono::seconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (StillRunning("brenvale.exe") > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The entries of the window's list of ports, the chosen one as "* COM4".
std::vector<std::string> Choices() {
  std::vector<std::string> entries;
  std::istringstream lines(Driver("choices"));
  for (std::string line; std::getline(lines, line);) {
    entries.push_back(line);
  }
  return entries;
}

std::size_t Place(const std::vector<std::string>& entries, const std::string& entry) {
  return static_cast<std::size_t>(std::find(entries.begin(), entries.end(), entry) -
                                  entries.begin());
}

// In the window's list: COM3, COM4 chosen first, COM5; then COM5 chosen.
void ChooseCom5() {
  EXPECT_EQ(Driver("wait-text Board COM4 10"), "Scheda: COM4");
  // Wine adds the host's own serial ports, as COM1 and on.
  std::vector<std::string> choices = Choices();
  EXPECT_LT(Place(choices, "COM3"), Place(choices, "* COM4"));
  ASSERT_LT(Place(choices, "* COM4"), Place(choices, "COM5"));
  ASSERT_LT(Place(choices, "COM5"), choices.size());
  Driver("choose " + std::to_string(Place(choices, "COM5")));
  // A port the user chose that looks like no board's: no "Scheda: COM5".
  EXPECT_EQ(Driver("wait-text Status COM5 10"),
            "La porta COM5 non sembra quella di una scheda Arduino.");
  EXPECT_EQ(Driver("text Board"), "Scheda: non trovata");
  choices = Choices();
  EXPECT_LT(Place(choices, "* COM5"), choices.size());
  EXPECT_LT(Place(choices, "COM4"), choices.size());
  EXPECT_EQ(Driver("focused"), "Port");
}

const std::string kStopQuestion =
    "Il caricamento è in corso. Vuoi interromperlo? La scheda resterà senza sketch finché non lo "
    "carichi di nuovo.";

// Three ports, COM4 among them and chosen first; the board is on COM5.
// Esc during the upload asks, and Esc on the question, as "No", lets it
// end; so does Enter, "No" being its default, on the question that
// "Chiudi" asks during the next. "Avvia Brenvale" then starts Brenvale.
// "Chiudi" during an upload in a new window asks, and "Sì" ends avrdude and
// the window.
TEST(WindowsLoaderTest, TheWindowUploadsToThePortChosenAmongThreeAndAsksBeforeClosingMidUpload) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  const PseudoTerminal com3;
  const PseudoTerminal com4;
  MapWinePort(3, com3.SlavePath());
  MapWinePort(5, board.PortPath());
  MapWinePortAndRestart(4, com4.SlavePath());

  ChildProcess loader({"wine", LoaderWindowExe()});
  ASSERT_EQ(DriverStatus("wait-window 30"), 0) << "the loader's window did not appear";
  ChooseCom5();

  unsigned whole = 0;
  for (const char* interrupt : {"escape escape", "Close return"}) {
    SCOPED_TRACE(interrupt);
    const std::size_t before = board.seen.size();
    EXPECT_EQ(Driver("interrupt " + std::string(interrupt) + " 30"), kStopQuestion);
    const std::string done = Driver("wait-text Status 'Fatto in ' 30");
    EXPECT_EQ(done.rfind("Fatto in ", 0), 0U) << done;
    EXPECT_EQ(Driver("text Board"), "Scheda: COM5");  // it answered: a board
    whole = PagesWritten(board, before);
    EXPECT_GT(whole, 0U);
    EXPECT_EQ(DriverStatus("shown Start"), 0);
  }

  // "Avvia Brenvale": Brenvale, on COM4, and the loader gives way.
  Driver("click Start");
  EXPECT_EQ(loader.Exit(15s), 0);
  EXPECT_EQ(Form1Driver("wait-window 30"), 0) << "Avvia Brenvale started no Brenvale";
  Form1Driver("click Command3");
  EXPECT_EQ(Form1Driver("wait-gone 15"), 0);
  EXPECT_TRUE(BrenvaleEnds(15s));

  ChildProcess again({"wine", LoaderWindowExe()});
  ASSERT_EQ(DriverStatus("wait-window 30"), 0) << "the loader's window did not appear";
  ChooseCom5();
  const std::size_t before = board.seen.size();
  EXPECT_EQ(Driver("interrupt Close yes 30"), kStopQuestion);
  EXPECT_EQ(DriverStatus("wait-gone 10"), 0);
  EXPECT_EQ(again.Exit(15s), 0);
  EXPECT_EQ(AvrdudesLeft(), 0);
  EXPECT_LT(PagesWritten(board, before), whole);
  MapWinePort(3, "");
  MapWinePort(5, "");
}

// With the list of ports open, Esc closes the list and Enter takes the
// entry chosen in it, as in every Windows dialog: neither closes the window
// nor starts an upload. With the list closed, Esc closes the window.
TEST(WindowsLoaderTest, WithTheListOpenEscClosesItAndEnterTakesTheEntry) {
  const PseudoTerminal com3;
  const PseudoTerminal com4;
  const PseudoTerminal com5;
  MapWinePort(3, com3.SlavePath());
  MapWinePort(5, com5.SlavePath());
  MapWinePortAndRestart(4, com4.SlavePath());
  ChildProcess loader({"wine", LoaderWindowExe()});
  ASSERT_EQ(DriverStatus("wait-window 30"), 0) << "the loader's window did not appear";
  EXPECT_EQ(Driver("wait-text Board COM4 10"), "Scheda: COM4");
  ASSERT_EQ(Driver("focused"), "Port");

  Driver("drop");
  ASSERT_EQ(DriverStatus("dropped"), 0);
  Driver("key escape");
  EXPECT_EQ(DriverStatus("dropped"), 1);
  EXPECT_EQ(DriverStatus("wait-gone 1"), 1) << "Esc on the open list closed the window";
  EXPECT_LT(Place(Choices(), "* COM4"), Choices().size());

  Driver("drop");
  ASSERT_EQ(DriverStatus("dropped"), 0);
  Driver("key down");
  Driver("key return");
  EXPECT_EQ(DriverStatus("dropped"), 1);
  EXPECT_EQ(Driver("wait-text Status COM5 10"),
            "La porta COM5 non sembra quella di una scheda Arduino.");
  EXPECT_LT(Place(Choices(), "* COM5"), Choices().size());
  EXPECT_EQ(Driver("text Step"), "Avanzamento") << "Enter on the open list started an upload";
  EXPECT_EQ(DriverStatus("enabled Upload"), 0);

  Driver("key escape");
  EXPECT_EQ(DriverStatus("wait-gone 10"), 0);
  EXPECT_EQ(loader.Exit(15s), 0);
  MapWinePort(3, "");
  MapWinePort(5, "");
}

TEST(WindowsLoaderTest, WithoutABoardItSaysSo) {
  MapWinePortAndRestart(4, "");
  ExpectReport(Wine({(kBuild / "brenvale-carica-sketch.exe").string()}), 1,
               {"Nessuna scheda Arduino trovata: COM4 non esiste e nessuna porta seriale sembra "
                "una scheda Arduino."});
}

// A board plugged in that Windows has no driver for (a SetupAPI device with
// the Uno's ids, of no class but "Altri dispositivi", with no port).
TEST(WindowsLoaderTest, ABoardWithoutADriverIsNamedWithTheDriverToInstall) {
  MapWinePortAndRestart(4, "");
  const std::string fixture =
      "wine '" + (kBuild / "com4_setup/tests/device_fixture.exe").string() + "' ";
  const std::string id = "'USB\\VID_2341&PID_0043\\BRENVALENODRIVER'";
  ASSERT_EQ(Shell(fixture + "add-driverless " + id +
                  " 'USB\\VID_2341&PID_0043&REV_0001' 'Arduino Uno' 2>/dev/null")
                .status,
            0);
  const WineRun run = Wine({(kBuild / "brenvale-carica-sketch.exe").string()});
  Shell(fixture + "remove " + id + " 2>/dev/null");
  ExpectReport(run, 1,
               {"La scheda \"Arduino Uno\" è collegata, ma Windows non ha il driver per usarla.\n"
                "Chiedi all'insegnante (o al tecnico della scuola) di installare l'IDE Arduino "
                "1.8.19, che porta con sé il driver della scheda: guida, capitolo 7.",
                "In Gestione dispositivi la scheda compare sotto \"Altri dispositivi\" come "
                "\"Arduino Uno\""});
}

TEST(WindowsLoaderTest, APortThatBrenvaleHoldsNamesIt) {
  const PseudoTerminal line;
  MapWinePortAndRestart(4, line.SlavePath());
  Brenvale brenvale;
  ExpectReport(Wine({(kBuild / "brenvale-carica-sketch.exe").string()}), 1,
               {"Impossibile usare la porta COM4: la porta è già usata da Brenvale (PID ",
                "Chiudi quel programma, poi prova di nuovo."});
  brenvale.Quit();
}

// Brenvale started while the loader writes finds the loader's claim: it
// refuses without opening COM4 (Wine's open is not exclusive, and an open
// resets the board and sets the line's speed), naming the loader, and the
// upload ends verified on the board that garbles bytes at another speed.
// The loader is held stopped, its avrdude.exe writing on, until Brenvale
// has been refused: Brenvale's start, however slow, falls within the upload.
TEST(WindowsLoaderTest, BrenvaleStartedWhileTheLoaderWritesRefusesAndTheUploadEndsVerified) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  MapWinePortAndRestart(4, board.PortPath());
  WineInBackground loader({(kBuild / "brenvale-carica-sketch.exe").string()});
  ASSERT_NE(board.WaitFor("Scrittura della flash iniziata", 60s), "");
  const std::string pid = Shell("pgrep -n -f '[b]renvale-carica-sketch[.]exe'").output;
  ASSERT_FALSE(pid.empty());
  Shell("kill -STOP " + pid);
  ChildProcess brenvale({"wine", (kBuild / "brenvale.exe").string()});
  const ShellResult report =
      Shell("wine '" + (kBuild / "window/windows/tests/form1_driver.exe").string() +
            "' answer-box 30 2>/dev/null");
  Shell("kill -CONT " + pid);
  EXPECT_EQ(report.status, 0) << "Brenvale showed no report";
  EXPECT_EQ(report.output.rfind("Brenvale\nLa porta COM4 è già usata da brenvale-carica-sketch "
                                "(PID ",
                                0),
            0u)
      << report.output;
  EXPECT_NE(report.output.find("la porta è bloccata dal nome Local\\Brenvale.porta.COM4"),
            std::string::npos)
      << report.output;
  EXPECT_EQ(brenvale.Exit(15s), 1);
  ExpectReport(loader.Result(), 0, {"lo sketch dimmer è sulla scheda e la verifica è riuscita."});
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  EXPECT_EQ(std::count_if(board.seen.begin(), board.seen.end(),
                          [](const std::string& line) { return line.starts_with("Porta aperta"); }),
            1)
      << "the port was opened during the upload";
}

// avrdude.exe's attempts take some 11 s each: by default it makes two, and
// both run to their end.
TEST(WindowsLoaderTest, ABoardThatNeverAnswersFailsWithinTheBound) {
  const PseudoTerminal line;
  MapWinePortAndRestart(4, line.SlavePath());
  const WineRun run = Wine({(kBuild / "brenvale-carica-sketch.exe").string(), "--baud", "115200"});
  const std::string first =
      "Caricamento non riuscito: la scheda su COM4 non risponde.\nControlla che sia un Arduino "
      "Uno (o compatibile)";
  ExpectReport(run, 1,
               {first, "\n\nNon ha risposto a 115200 baud.",
                "brenvale-carica-sketch --porta COM4 --baud 57600",
                "Messaggi originali di avrdude, in inglese:", "attempt 2 of 2: not in sync"});
  EXPECT_LT(run.seconds, 30);
}

// Optiboot at 57600, as the old bootloader: the command tries that speed
// too, when the user chose none, and says which one worked.
TEST(WindowsLoaderTest, ABoardWithTheOldBootloaderIsFlashedAt57600) {
  EmulatorProcess board({}, {"--vuota", "--bootloader", UNO_BOOTLOADER_57600});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  MapWinePortAndRestart(4, board.PortPath());
  const WineRun run = Wine({(kBuild / "brenvale-carica-sketch.exe").string(), "--tentativi", "1"});
  const std::string loaded = board.WaitFor("Sketch caricato dal bootloader: ", 5s);
  // The emulated line garbles bytes only when it sees the speed that Wine
  // set on the pseudo-terminal differ from the board's. Where it never saw
  // them differ, the board took 115200 and nothing here tells of 57600.
  const bool speedsCompared =
      std::any_of(board.seen.begin(), board.seen.end(),
                  [](const std::string& line) { return line.starts_with("Velocità diverse"); });
  if (run.status == 0 && !speedsCompared) {
    GTEST_SKIP() << "this Wine's line speed did not reach the emulated board:\n" << run.output;
  }
  ExpectReport(run, 0,
               {"Fatto in ",
                "La scheda ha risposto a 57600 baud, la velocità del vecchio "
                "bootloader, e non a 115200."});
  EXPECT_NE(loaded, "");
}

TEST(WindowsLoaderTest, WithoutAvrdudeBesideItSaysHowToGetItBack) {
  const UnpackedFolder unpacked({"brenvale-carica-sketch.exe", "dimmer.hex"});
  ExpectReport(Wine({unpacked.Exe("brenvale-carica-sketch.exe")}), 1,
               {"Impossibile caricare lo sketch: manca avrdude.exe, il programma che scrive sulla "
                "scheda.\nInstalla di nuovo Brenvale, o estrai di nuovo il suo zip.",
                "nella cartella C:\\users\\Nicolò ζ\\Brenvale."});
}

// The board lost during the write, killed or stopped: reported within the
// bound as having stopped answering, and no avrdude.exe left spinning.
TEST(WindowsLoaderTest, ABoardLostOrStoppedDuringTheWriteIsReportedWithinTheBound) {
  for (const int lost : {SIGKILL, SIGSTOP}) {
    SCOPED_TRACE(lost);
    EmulatorProcess board({}, {"--vuota"});
    ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
    MapWinePortAndRestart(4, board.PortPath());
    WineInBackground loader({(kBuild / "brenvale-carica-sketch.exe").string()});
    ASSERT_NE(board.WaitFor("Scrittura della flash iniziata", 60s), "");
    board.Signal(lost);
    const Clock::time_point at = Clock::now();
    const WineRun run = loader.Result();
    const double took = std::chrono::duration<double>(loader.End() - at).count();
    std::printf("  rapporto %.2f s dopo\n", took);
    ExpectReport(run, 1,
                 {"Caricamento non riuscito: la scheda su COM4 ha smesso di rispondere durante il "
                  "caricamento.\n",
                  "\n\nLa scrittura si è fermata prima della fine: ora la scheda può eseguire uno "
                  "sketch incompleto, finché un nuovo caricamento non la rimette a posto."});
    EXPECT_EQ(run.output.find("nessun bootloader"), std::string::npos);
    EXPECT_LT(took, 8.0);
    EXPECT_EQ(AvrdudesRunning(), 0);
    board.Signal(SIGCONT);
  }
}

TEST(WindowsLoaderTest, OfTwoCommandsStartedTogetherOneFlashesAndTheOtherIsRefused) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  MapWinePortAndRestart(4, board.PortPath());
  const std::string exe = (kBuild / "brenvale-carica-sketch.exe").string();
  WineInBackground first({exe});
  WineInBackground second({exe});
  const WineRun runs[] = {first.Result(), second.Result()};
  const bool firstFlashed = runs[0].status == 0;
  ExpectReport(runs[firstFlashed ? 0 : 1], 0, {"Fatto in "});
  ExpectReport(runs[firstFlashed ? 1 : 0], 1,
               {"Impossibile usare la porta COM4: la porta è già usata da brenvale-carica-sketch "
                "(PID "});
  EXPECT_NE(board.WaitFor("Sketch caricato dal bootloader: ", 5s), "");
}

TEST(WindowsLoaderTest, TheCommandKilledMidUploadLeavesNoAvrdude) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  MapWinePortAndRestart(4, board.PortPath());
  std::string wine = "wine";
  std::string exe = (kBuild / "brenvale-carica-sketch.exe").string();
  char* argv[] = {wine.data(), exe.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  ASSERT_NE(board.WaitFor("Scrittura della flash iniziata", 60s), "");
  ASSERT_EQ(AvrdudesRunning(), 1);
  board.Signal(SIGSTOP);  // avrdude, left alone, would wait for the board
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  const Clock::time_point killed = Clock::now();
  while (AvrdudesRunning() > 0 && SecondsSince(killed) < 2.0) {
    std::this_thread::sleep_for(20ms);
  }
  std::printf("  avrdude.exe finito %.2f s dopo il caricatore\n", SecondsSince(killed));
  EXPECT_EQ(AvrdudesRunning(), 0);
  EXPECT_LT(SecondsSince(killed), 1.0);
  board.Signal(SIGCONT);
}

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sound sketch file of another sketch renamed over dimmer.hex once the
// loader has checked it, as avrdude.exe starts (by avrdude_swap.exe in its
// place): the board gets the sketch that was checked, verified, as
// avrdude reads it back, and never the other.
TEST(WindowsLoaderTest, ASketchFileSwappedAfterItsCheckNeverReachesTheBoard) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  MapWinePortAndRestart(4, board.PortPath());
  const UnpackedFolder unpacked(kZipLoader);
  const fs::path folder = fs::path(unpacked.Exe("avrdude.exe")).parent_path();
  const std::string other = WithOneByteChanged(ReadWhole(folder / "dimmer.hex"));
  ASSERT_NE(other, "");
  std::ofstream(folder / "altro.hex", std::ios::binary) << other;
  fs::rename(folder / "avrdude.exe", folder / "avrdude-vero.exe");
  fs::copy_file(kBuild / "sketch_uploader/tests/avrdude_swap.exe", folder / "avrdude.exe");

  ExpectReport(Wine({unpacked.Exe("brenvale-carica-sketch.exe")}), 0,
               {"lo sketch dimmer è sulla scheda e la verifica è riuscita."});
  EXPECT_EQ(ReadWhole(folder / "dimmer.hex"), other) << "the stand-in did not swap the file";
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  const ShellResult verify =
      Shell("LC_ALL=C avrdude -c arduino -p atmega328p -b 115200 -P '" + board.PortPath() +
            "' -q -U 'flash:v:" + (kBuild / "dimmer.hex").string() + ":i' 2>&1");
  EXPECT_EQ(verify.status, 0) << "the board holds another sketch:\n" << verify.output;
}

// The command started inside a job (by in_job.exe), as a task scheduler or
// a school's management tool may start it, whether or not that job lets
// its processes break away: it flashes the board, and avrdude, in the
// loader's own job, stays inside that job too, as jobs nest on Windows 8
// and later and under Wine. (On Windows 7, which nests none, the loader
// starts avrdude outside that job where the job allows it.) Not among the
// 32-bit build's *Flashes* tests: the code is the same.
TEST(WindowsLoaderTest, TheCommandStartedInsideAJobPutsTheSketchOnTheBoard) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--breakaway-ok"}}) {
    SCOPED_TRACE(options.size());
    EmulatorProcess board({}, {"--vuota"});
    ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
    MapWinePortAndRestart(4, board.PortPath());
    std::vector<std::string> argv{(kBuild / "sketch_uploader/tests/in_job.exe").string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back((kBuild / "brenvale-carica-sketch.exe").string());
    ExpectReport(Wine(argv), 0,
                 {"lo sketch dimmer è sulla scheda e la verifica è riuscita.",
                  "in_job: nel job avrdude.exe "});
    EXPECT_NE(board.WaitFor("Sketch caricato dal bootloader: ", 5s), "");
  }
}

// A damaged file, and sound Intel HEX files that are not the sketch that
// the Windows build made and recorded.
TEST(WindowsLoaderTest, ADamagedSketchIsRefusedBeforeTheBoardIsTouched) {
  const std::string whole = ReadWhole(kBuild / "dimmer.hex");
  ASSERT_NE(whole.rfind(":00000001FF"), std::string::npos);
  const std::string size = std::to_string(whole.size());
  const struct {
    std::string sketch;
    std::string problem;
  } cases[] = {
      {whole.substr(0, whole.rfind(":00000001FF")), "manca il record di fine: il file è troncato"},
      {":00000001FF\r\n", "è di 13 byte invece di " + size},
      {WithOneByteChanged(whole),
       "non è quello di questa versione di Brenvale: il suo SHA-256 è diverso"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    EmulatorProcess board({}, {"--vuota"});
    ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
    MapWinePortAndRestart(4, board.PortPath());
    const UnpackedFolder unpacked(kZipLoader);
    std::ofstream(unpacked.Exe("dimmer.hex"), std::ios::binary | std::ios::trunc) << c.sketch;
    ExpectReport(Wine({unpacked.Exe("brenvale-carica-sketch.exe")}), 1,
                 {"Impossibile caricare lo sketch: il file dimmer.hex è danneggiato, e sulla "
                  "scheda non è stato scritto nulla.\nInstalla di nuovo Brenvale, o estrai di "
                  "nuovo il suo zip.",
                  "Che cosa non va: " + c.problem + "."});
    EXPECT_EQ(board.WaitFor("Porta aperta", 300ms), "") << "the board was touched";
  }
}

}  // namespace
}  // namespace brenvale::testing
