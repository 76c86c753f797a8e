// The loader under faults, against the emulated Uno: a damaged sketch file,
// a board that goes away or stops, a second loader, a loader killed. Each
// is reported, within its bound, and leaves nothing running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "emulator_process.h"
#include "running_programs.h"
#include "sketch_variants.h"
#include "uploader_run.h"
#include "uucp_lock.h"

namespace brenvale::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using uno::testing::EmulatorProcess;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The loader copied into a tree of its own, as installed, with the sketch
// file given in place of the one the build made.
class LoaderWithSketch {
 public:
  explicit LoaderWithSketch(const std::string& sketch)
      : root_(fs::temp_directory_path() / ("loader-sketch-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "share/brenvale");
    fs::copy_file(UploaderUnderTest(), root_ / "bin/brenvale-carica-sketch");
    std::ofstream(root_ / "share/brenvale/dimmer.hex", std::ios::binary) << sketch;
  }
  ~LoaderWithSketch() { fs::remove_all(root_); }
  LoaderWithSketch(const LoaderWithSketch&) = delete;
  LoaderWithSketch& operator=(const LoaderWithSketch&) = delete;
  std::string Loader() const { return (root_ / "bin/brenvale-carica-sketch").string(); }
  std::string Sketch() const { return (root_ / "share/brenvale/dimmer.hex").string(); }

 private:
  fs::path root_;
};

std::string InstalledSketchPath() {
  return (fs::path(UploaderUnderTest()).parent_path().parent_path() / "share/brenvale/dimmer.hex")
      .string();
}

std::string InstalledSketch() { return ReadFile(InstalledSketchPath()); }

TEST(SketchFaultTest, ADamagedSketchFileIsRefusedBeforeTheBoardIsTouched) {
  const std::string whole = InstalledSketch();
  ASSERT_GT(whole.size(), 100U);
  const std::size_t lastRecord = whole.rfind(":00000001FF");
  ASSERT_NE(lastRecord, std::string::npos);
  std::string changed = whole;
  changed[10] = changed[10] == '0' ? '1' : '0';  // a data digit of the first record
  const std::string largest = std::to_string(whole.size());
  const struct {
    std::string name;
    std::string sketch;
    std::uintmax_t sparseSize;  // the file made that large, with nothing; 0 for as it is
    std::string problem;
  } cases[] = {
      {"cut at a line boundary", whole.substr(0, lastRecord), 0,
       "manca il record di fine: il file è troncato"},
      {"one record's checksum wrong", changed, 0, "la riga 1 ha la somma di controllo sbagliata"},
      {"empty", "", 0, "il file è vuoto"},
      {"8 GiB", whole, std::uintmax_t{8} << 30,
       "supera i " + largest + " byte dello sketch di questa versione di Brenvale"},
      // Sound Intel HEX, but not the sketch that this build made and recorded.
      {"only an end record", ":00000001FF\r\n", 0, "è di 13 byte invece di " + largest},
      {"one data record changed, its checksum right", WithOneByteChanged(whole), 0,
       "non è quello di questa versione di Brenvale: il suo SHA-256 è diverso"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatorProcess board({}, {"--vuota"});
    ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
    const LoaderWithSketch installed(c.sketch);
    if (c.sparseSize != 0) {
      fs::resize_file(installed.Sketch(), c.sparseSize);
    }
    const ToolRun run = RunToEnd({BRENVALE_WITH_COM4, board.PortPath(), installed.Loader()});
    std::printf("  %s (uscita %d):\n%s\n", c.name.c_str(), run.status, run.output.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Impossibile caricare lo sketch: il file dimmer.hex è danneggiato, e "
                              "sulla scheda non è stato scritto nulla.\nChiedi all'insegnante "
                              "(o al tecnico della scuola) di reinstallare il pacchetto brenvale"),
              std::string::npos);
    EXPECT_NE(run.output.find("Il file: " + installed.Sketch() +
                              ".\nChe cosa non va: " + c.problem + "."),
              std::string::npos);
    EXPECT_NE(run.output.find("sudo apt install --reinstall brenvale"), std::string::npos);
    EXPECT_EQ(board.WaitFor("Porta aperta", 300ms), "") << "the board was touched";
  }
}

// As another user, who may not read the sketch file, or the folder it is in:
// the loader says so, and what to do, before it looks at any port.
TEST(SketchFaultTest, ASketchFileTheUserMayNotReadIsNamedWithWhatToDo) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run the tool as another user";
  }
  const LoaderWithSketch installed(InstalledSketch());
  const std::vector<std::string> asNobody{"setpriv", "--reuid=65534", "--regid=65534",
                                          "--clear-groups"};
  std::vector<std::string> probe = asNobody;
  probe.insert(probe.end(), {"test", "-x", installed.Loader()});
  if (RunToEnd(probe).status != 0) {
    GTEST_SKIP() << "the tool's copy is out of reach of another user";
  }
  std::vector<std::string> argv = asNobody;
  argv.insert(argv.end(), {installed.Loader(), "--porta", "/dev/null"});
  const fs::path sketch = installed.Sketch();
  for (const fs::path& closed : {sketch, sketch.parent_path()}) {
    SCOPED_TRACE(closed.string());
    const fs::perms open = fs::status(closed).permissions();
    fs::permissions(closed, fs::perms::none);
    const ToolRun run = RunToEnd(argv);
    fs::permissions(closed, open);
    std::printf("  (uscita %d):\n%s\n", run.status, run.output.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Impossibile caricare lo sketch: non hai il permesso di leggere il "
                              "file dimmer.hex, e sulla scheda non è stato scritto nulla.\nChiedi "
                              "all'insegnante (o al tecnico della scuola) di rendere il file "
                              "leggibile a tutti"),
              std::string::npos);
    EXPECT_NE(run.output.find("Il file: " + sketch.string() + ".\nMotivo indicato dal sistema: "),
              std::string::npos);
  }
}

// Whether the board's flash holds the sketch of that file, as avrdude reads
// it back.
bool BoardHolds(const EmulatorProcess& board, const std::string& hex) {
  const ToolRun verify = RunToEnd({"avrdude", "-c", "arduino", "-p", "atmega328p", "-b", "115200",
                                   "-P", board.PortPath(), "-q", "-U", "flash:v:" + hex + ":i"},
                                  {"LC_ALL=C"});
  std::printf("  avrdude -U flash:v:%s (uscita %d)\n", hex.c_str(), verify.status);
  return verify.status == 0;
}

// A sound sketch file of another sketch renamed over dimmer.hex once the
// loader has checked it, as avrdude starts (by a stand-in avrdude on PATH
// that renames it and then runs avrdude): the board gets the sketch that
// was checked, verified, and never the other.
TEST(SketchFaultTest, ASketchFileSwappedAfterItsCheckNeverReachesTheBoard) {
  const std::string whole = InstalledSketch();
  const std::string other = WithOneByteChanged(whole);
  ASSERT_NE(other, "");
  const ToolRun real = RunToEnd({"sh", "-c", "command -v avrdude"});
  ASSERT_EQ(real.status, 0) << "no avrdude";
  const LoaderWithSketch installed(whole);
  const fs::path folder = fs::path(installed.Sketch()).parent_path();
  std::ofstream(folder / "altro.hex", std::ios::binary) << other;
  const fs::path standIn = folder / "stand-in";
  fs::create_directories(standIn);
  std::ofstream(standIn / "avrdude")
      << "#!/bin/sh\nmv -f '" << (folder / "altro.hex").string() << "' '" << installed.Sketch()
      << "' || exit 99\nexec " << real.output.substr(0, real.output.find('\n')) << " \"$@\"\n";
  fs::permissions(standIn / "avrdude", fs::perms::owner_all);

  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  const ToolRun run = RunToEnd({installed.Loader(), "--porta", board.PortPath()},
                               {"PATH=" + standIn.string() + ":/usr/bin:/bin"});
  std::printf("  (uscita %d):\n%s\n", run.status, run.output.c_str());
  EXPECT_EQ(ReadFile(installed.Sketch()), other) << "the stand-in did not swap the file";
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("lo sketch dimmer è sulla scheda e la verifica è riuscita."),
            std::string::npos);
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  EXPECT_TRUE(BoardHolds(board, InstalledSketchPath())) << "the board holds another sketch";
}

// A device that is no serial line is refused as a folder is, before any
// look for the programs that hold it: every program holds /dev/null.
TEST(SketchFaultTest, APortThatIsNoSerialLineIsRefusedAsSuch) {
  for (const std::string port : {"/dev/null", "/dev/zero", "/tmp"}) {
    SCOPED_TRACE(port);
    const ToolRun run = RunToEnd({UploaderUnderTest(), "--porta", port});
    std::printf("  %s (uscita %d):\n%s\n", port.c_str(), run.status, run.output.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Impossibile usare la porta " + port + ": non è una porta seriale."),
              std::string::npos);
    EXPECT_EQ(run.output.find("La porta è usata da"), std::string::npos);
  }
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool IsProcess(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// The pids of the avrdude processes that have the port among their arguments.
std::vector<int> AvrdudesOn(const std::string& port) {
  std::vector<int> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    if (!IsProcess(entry)) {
      continue;
    }
    const std::string args = ReadFile(entry.path() / "cmdline");
    const std::string name = fs::path(args.substr(0, args.find('\0'))).filename().string();
    if (name == "avrdude" && args.find('\0' + port + '\0') != std::string::npos) {
      pids.push_back(std::stoi(entry.path().filename().string()));
    }
  }
  return pids;
}

// The pid of this test's child of that name (as /proc/PID/comm has it).
int OwnChildNamed(const std::string& name) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    if (!IsProcess(entry)) {
      continue;
    }
    const std::string stat = ReadFile(entry.path() / "stat");
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    // "42 (name) S 41 ...": the parent's pid follows the state.
    if (open != std::string::npos && close != std::string::npos && stat.size() > close + 4 &&
        stat.substr(open + 1, close - open - 1) == name &&
        std::strtol(stat.c_str() + close + 4, nullptr, 10) == ::getpid()) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

// The loader run on the board's port while the test does something to the
// board, and when it ended.
class LoaderInBackground {
 public:
  explicit LoaderInBackground(const std::string& port)
      : run_(std::async(std::launch::async, [this, port] {
          ToolRun run = RunToEnd({UploaderUnderTest(), "--porta", port});
          end_ = Clock::now();
          return run;
        })) {}
  ToolRun Result() { return run_.get(); }
  Clock::time_point End() const { return end_; }

 private:
  Clock::time_point end_;
  std::future<ToolRun> run_;
};

// What a report says of a write cut short.
const std::string kPartOfASketch =
    "La scrittura si è fermata prima della fine: ora la scheda può eseguire uno sketch "
    "incompleto, finché un nuovo caricamento non la rimette a posto.";

// The first page the bootloader writes: avrdude is well into the write.
void WaitForTheWrite(EmulatorProcess& board) {
  ASSERT_NE(board.WaitFor("Scrittura della flash iniziata", 30s), "");
}

TEST(SketchFaultTest, ABoardLostDuringTheWriteIsReportedWithNoAvrdudeLeft) {
  const struct {
    std::string name;
    std::vector<std::string> options;
    bool kill;
  } cases[] = {
      {"killed", {"--vuota"}, true},
      {"unplugged after 3 pages", {"--vuota", "--sparisce-dopo-pagine", "3"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatorProcess board({}, c.options);
    ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
    LoaderInBackground loader(board.PortPath());
    WaitForTheWrite(board);
    if (c.kill) {
      board.Signal(SIGKILL);
    }
    const Clock::time_point lost = Clock::now();
    const ToolRun run = loader.Result();
    const double took = std::chrono::duration<double>(loader.End() - lost).count();
    std::printf("  %s: rapporto %.2f s dopo (uscita %d):\n%s\n", c.name.c_str(), took, run.status,
                run.output.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Caricamento non riuscito: la scheda su " + board.PortPath() +
                              " ha smesso di rispondere durante il caricamento.\n"),
              std::string::npos);
    EXPECT_NE(run.output.find("\n\n" + kPartOfASketch), std::string::npos);
    EXPECT_EQ(run.output.find("nessun bootloader"), std::string::npos);
    EXPECT_LT(took, 7.0);
    EXPECT_EQ(AvrdudesOn(board.PortPath()), std::vector<int>{});
  }
}

// Optiboot at 57600, as the old bootloader: bytes at 115200 reach it
// garbled, so the loader tries 57600 too, when the user chose no speed, and
// says which one worked.
TEST(SketchFaultTest, ABoardWithTheOldBootloaderIsFlashedAt57600) {
  EmulatorProcess board({}, {"--vuota", "--bootloader", UNO_BOOTLOADER_57600});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  const ToolRun run =
      RunToEnd({UploaderUnderTest(), "--porta", board.PortPath(), "--tentativi", "1"});
  std::printf("  (uscita %d):\n%s\n", run.status, run.output.c_str());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("La scheda ha risposto a 57600 baud, la velocità del vecchio "
                            "bootloader, e non a 115200."),
            std::string::npos);
  EXPECT_NE(board.WaitFor("Velocità diverse: il PC a 115200 baud, la scheda a 57", 5s), "");
  EXPECT_NE(board.WaitFor("Sketch caricato dal bootloader: ", 5s), "");
}

// The boards whose bootloader answers wrongly, each with its report.
TEST(SketchFaultTest, AWrongChipAndAFlashThatReadsBackWrongAreEachNamed) {
  const struct {
    std::vector<std::string> options;
    std::string report;
    std::string avrdudeSays;
  } cases[] = {
      {{"--vuota", "--firma", "1e9406"},
       "non ha il microcontrollore dell'Arduino Uno (ATmega328P)",
       "0x1e9406"},
      {{"--vuota", "--rilettura-errata"}, "non contiene quanto scritto", "mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    EmulatorProcess board({}, c.options);
    ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
    const ToolRun run = RunToEnd({UploaderUnderTest(), "--porta", board.PortPath()});
    std::printf("  (uscita %d):\n%s\n", run.status, run.output.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Caricamento non riuscito: "), std::string::npos);
    EXPECT_NE(run.output.find(c.report), std::string::npos);
    EXPECT_NE(run.output.find(c.avrdudeSays), std::string::npos);
    EXPECT_EQ(run.output.find(kPartOfASketch), std::string::npos) << "no write was cut short";
  }
}

// An avrdude that leaves a process behind holding its output, and that
// verifies nothing: the loader ends with it, and does not say that the
// check succeeded.
TEST(SketchFaultTest, AForkingAvrdudeIsEndedWithItsEndAndNoVerifyIsNoVerified) {
  const fs::path folder =
      fs::temp_directory_path() / ("forking-avrdude-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "avrdude") << "#!/bin/sh\n"
                                       "sleep 51 &\n"
                                       "echo 'avrdude: device signature = 0x1e950f'\n"
                                       "printf 'Writing | ' && printf '#%.0s' $(seq 50) && "
                                       "echo ' | 100% 0.20s'\n";
  fs::permissions(folder / "avrdude", fs::perms::owner_all);
  const EmulatorProcess board;
  const Clock::time_point start = Clock::now();
  const ToolRun run = RunToEnd({UploaderUnderTest(), "--porta", board.PortPath()},
                               {"PATH=" + folder.string() + ":/usr/bin:/bin"});
  const double took = SecondsSince(start);
  std::printf("  %.2f s (uscita %d):\n%s\n", took, run.status, run.output.c_str());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("lo sketch dimmer è sulla scheda.\nOra la scheda"), std::string::npos);
  EXPECT_EQ(run.output.find("verifica"), std::string::npos);
  EXPECT_LT(took, 3.0);
  EXPECT_TRUE(GoneWithin(std::string("sleep\0"
                                     "51\0",
                                     9),
                         5s))
      << "the stand-in's sleep is left running";
  fs::remove_all(folder);
}

// avrdude says "programmer is not responding" every few seconds; only the
// upload's progress counts, and it stops with the board.
TEST(SketchFaultTest, AStoppedBoardIsReportedWithinTheBoundAsHavingStoppedAnswering) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  LoaderInBackground loader(board.PortPath());
  WaitForTheWrite(board);
  board.Signal(SIGSTOP);
  const Clock::time_point stopped = Clock::now();
  const ToolRun run = loader.Result();
  board.Signal(SIGCONT);
  const double took = std::chrono::duration<double>(loader.End() - stopped).count();
  std::printf("  rapporto %.2f s dopo l'arresto (uscita %d):\n%s\n", took, run.status,
              run.output.c_str());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("Caricamento non riuscito: la scheda su " + board.PortPath() +
                            " ha smesso di rispondere durante il caricamento.\nScollega e "
                            "ricollega la scheda, poi prova di nuovo.\n\n" +
                            kPartOfASketch),
            std::string::npos);
  EXPECT_EQ(run.output.find("nessun bootloader"), std::string::npos);
  EXPECT_LT(took, 7.0);  // the 5 s without progress, and avrdude's end
  EXPECT_EQ(AvrdudesOn(board.PortPath()), std::vector<int>{});
}

// The lock is taken before the port is checked: at the same instant, one
// of two loaders flashes and the other is told who has the port.
TEST(SketchFaultTest, OfTwoLoadersStartedTogetherOneFlashesAndTheOtherIsRefused) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  LoaderInBackground first(board.PortPath());
  LoaderInBackground second(board.PortPath());
  const ToolRun runs[] = {first.Result(), second.Result()};
  for (const ToolRun& run : runs) {
    std::printf("  (uscita %d):\n%s\n", run.status, run.output.c_str());
  }
  const bool firstFlashed = runs[0].status == 0;
  const ToolRun& flashed = runs[firstFlashed ? 0 : 1];
  const ToolRun& refused = runs[firstFlashed ? 1 : 0];
  EXPECT_EQ(flashed.status, 0);
  EXPECT_NE(flashed.output.find("Fatto in "), std::string::npos);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("Impossibile usare la porta " + board.PortPath() +
                                ": la porta è già usata da brenvale-carica-sketch (PID "),
            std::string::npos);
  EXPECT_NE(board.WaitFor("Sketch caricato dal bootloader: ", 5s), "");
  EXPECT_NE(board.WaitFor("Sketch avviato", 5s), "");
  EXPECT_EQ(board.WaitFor("Porta aperta", 500ms), "") << "the board was opened again";
}

// Ctrl+C, or SIGTERM, during the write: avrdude is ended and the command
// says that the upload was stopped.
TEST(SketchFaultTest, ALoaderAskedToEndMidUploadSaysSoAndLeavesNoAvrdude) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  LoaderInBackground loader(board.PortPath());
  WaitForTheWrite(board);
  ASSERT_EQ(AvrdudesOn(board.PortPath()).size(), 1U);
  const int pid = OwnChildNamed("brenvale-carica");
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGTERM);
  const Clock::time_point asked = Clock::now();
  const ToolRun run = loader.Result();
  std::printf("  %.2f s (uscita %d):\n%s\n",
              std::chrono::duration<double>(loader.End() - asked).count(), run.status,
              run.output.c_str());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("Caricamento interrotto.\nCarica di nuovo lo sketch prima di usare "
                            "Brenvale.\n\n" +
                            kPartOfASketch),
            std::string::npos);
  EXPECT_LT(std::chrono::duration<double>(loader.End() - asked).count(), 1.0);
  EXPECT_EQ(AvrdudesOn(board.PortPath()), std::vector<int>{});
}

TEST(SketchFaultTest, ALoaderKilledMidUploadLeavesNoAvrdude) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  std::string loader = UploaderUnderTest();
  std::string porta = "--porta";
  std::string port = board.PortPath();
  char* argv[] = {loader.data(), porta.data(), port.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  WaitForTheWrite(board);
  ASSERT_EQ(AvrdudesOn(port).size(), 1U);
  board.Signal(SIGSTOP);  // avrdude, left alone, would wait for the board
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  const Clock::time_point killed = Clock::now();
  while (!AvrdudesOn(port).empty() && SecondsSince(killed) < 2.0) {
    std::this_thread::sleep_for(10ms);
  }
  std::printf("  avrdude finito %.3f s dopo il caricatore\n", SecondsSince(killed));
  EXPECT_EQ(AvrdudesOn(port), std::vector<int>{});
  EXPECT_LT(SecondsSince(killed), 1.0);
  board.Signal(SIGCONT);
  // SIGKILL leaves the loader no way to remove its lock: it goes here, before
  // the pid in it is given to another program, which would then seem to
  // hold whatever port gets this one's number next.
  std::filesystem::remove(UucpLock(port).File());
}

}  // namespace
}  // namespace brenvale::testing
