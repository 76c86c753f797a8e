// Each way the upload can fail ends the tool with a non-zero status and an
// Italian report that says what to do, with avrdude's own words where it
// spoke.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pseudo_terminal.h"
#include "uploader_run.h"

namespace brenvale::testing {
namespace {

// A pseudo-terminal that nobody holds and nothing answers on: a port with
// no board behind it.
class SilentPort {
 public:
  SilentPort() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      path_ = ::ptsname(master_);
    }
  }
  ~SilentPort() { ::close(master_); }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
};

void ExpectReport(const ToolRun& run, const std::vector<std::string>& parts) {
  std::printf("  (uscita %d)\n%s\n", run.status, run.output.c_str());
  EXPECT_EQ(run.status, 1);
  for (const std::string& part : parts) {
    EXPECT_NE(run.output.find(part), std::string::npos) << "missing: " << part;
  }
}

TEST(SketchUploadFailureTest, NoBoardAnywhereListsThePortsThereAre) {
  const struct {
    std::vector<std::string> ttys;
    std::vector<std::string> report;
  } cases[] = {
      {{},
       {"Nessuna scheda Arduino trovata: /dev/COM4 non esiste e nessuna porta seriale sembra "
        "una scheda Arduino.\nCollega la scheda al computer con il cavo USB, poi prova di nuovo.",
        "Non c'è nessuna porta seriale. Se la scheda è collegata e non compare"}},
      {{"ttyS0"},
       {"Nessuna scheda Arduino trovata",
        "Se la scheda è su questa porta, indicala con l'opzione --porta, per esempio\n"
        "    brenvale-carica-sketch --porta /dev/ttyS0\n",
        "Porta seriale presente: /dev/ttyS0."}},
      {{"ttyS0", "ttyS1"},
       {"Se la scheda è su una di queste porte,",
        "Porte seriali presenti: /dev/ttyS0, /dev/ttyS1."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ttys.size());
    const SysfsFixture sysfs(c.ttys);
    ExpectReport(RunWithSysfs(sysfs.Root(), "", {UploaderUnderTest()}), c.report);
  }
}

TEST(SketchUploadFailureTest, APortHeldByAnotherProgramNamesIt) {
  const PseudoTerminal held;  // this test holds the port open
  const std::string holder = "(PID " + std::to_string(::getpid()) + ")";
  ExpectReport(RunToEnd({UploaderUnderTest(), "--porta", held.SlavePath()}),
               {"Impossibile usare la porta " + held.SlavePath() + ": la porta è già usata da ",
                holder, "Chiudi quel programma, poi prova di nuovo.",
                "Motivo indicato dal sistema: Device or resource busy."});
}

TEST(SketchUploadFailureTest, ABoardThatNeverAnswersSaysWhatToTryWithAvrdudesWords) {
  const SilentPort port;
  ASSERT_FALSE(port.Path().empty());
  const std::string first = "Caricamento non riuscito: la scheda su " + port.Path() +
                            " non risponde.\nControlla che sia un Arduino Uno (o compatibile)";
  // Without --baud it tries the old bootloader's speed too; with it, it
  // says what to try.
  ExpectReport(RunToEnd({UploaderUnderTest(), "--porta", port.Path(), "--tentativi", "1"}),
               {first, "\n\nNon ha risposto né a 115200 né a 57600 baud",
                "Messaggi originali di avrdude, in inglese:", "not in sync"});
  ExpectReport(RunToEnd({UploaderUnderTest(), "--porta", port.Path(), "--tentativi", "1", "--baud",
                         "115200"}),
               {first, "\n\nNon ha risposto a 115200 baud.",
                "brenvale-carica-sketch --porta " + port.Path() + " --baud 57600",
                "Messaggi originali di avrdude, in inglese:", "not in sync"});
}

// The loader waits for the board as long as the attempts it was asked for
// take: avrdude makes them all, and says so, before it gives up.
TEST(SketchUploadFailureTest, EachAttemptAskedForRunsToItsEnd) {
  const SilentPort port;
  ASSERT_FALSE(port.Path().empty());
  ExpectReport(RunToEnd({UploaderUnderTest(), "--porta", port.Path(), "--tentativi", "4", "--baud",
                         "115200"}),
               {"Non ha risposto a 115200 baud.", "attempt 4 of 4: not in sync"});
}

TEST(SketchUploadFailureTest, WithoutAvrdudeItSaysHowToInstallIt) {
  const SilentPort port;
  ExpectReport(RunToEnd({UploaderUnderTest(), "--porta", port.Path()}, {"PATH=/nonexistent"}),
               {"manca avrdude", "sudo apt install avrdude"});
}

// Without /proc it cannot tell where it is installed, and it says so rather
// than take a sketch from wherever the user happens to be.
TEST(SketchUploadFailureTest, NotKnowingItsOwnFolderItFlashesNothingFromHere) {
  const std::filesystem::path here =
      std::filesystem::temp_directory_path() / ("upload-here-" + std::to_string(::getpid()));
  std::filesystem::create_directories(here / "share/brenvale");
  std::ofstream(here / "share/brenvale/dimmer.hex") << ":00000001FF\n";
  ExpectReport(RunToEnd({BRENVALE_WITH_COM4, "--missing", "sh", "-c",
                         "cd \"$0\" && mount -t tmpfs none /proc && exec \"$1\"", here.string(),
                         UploaderUnderTest()}),
               {"Impossibile trovare lo sketch da caricare: il sistema non dice in quale "
                "cartella si trova questo programma.",
                "\n/proc/self/exe: "});
  std::filesystem::remove_all(here);
}

TEST(SketchUploadFailureTest, APortTheUserMayNotOpenNamesItsGroup) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run the tool as another user";
  }
  const SilentPort port;  // root's, mode 620
  struct stat info = {};
  ASSERT_EQ(::stat(port.Path().c_str(), &info), 0);
  const group* owner = ::getgrgid(info.st_gid);
  ASSERT_NE(owner, nullptr);
  const std::string groupName = owner->gr_name;
  const std::vector<std::string> asNobody{"setpriv", "--reuid=65534", "--regid=65534",
                                          "--clear-groups"};
  std::vector<std::string> probe = asNobody;
  probe.insert(probe.end(), {"test", "-x", UploaderUnderTest()});
  if (RunToEnd(probe).status != 0) {
    GTEST_SKIP() << "the tool under test is out of reach of another user";
  }
  std::vector<std::string> argv = asNobody;
  argv.insert(argv.end(), {UploaderUnderTest(), "--porta", port.Path()});
  ExpectReport(RunToEnd(argv),
               {"Impossibile usare la porta " + port.Path() + ": accesso negato alla porta.",
                "La porta appartiene al gruppo " + groupName,
                groupName == "root" ? "Chiedi all'insegnante (o al tecnico della scuola) di darti "
                                      "accesso alla porta"
                                    : "sudo usermod -aG " + groupName + " nobody",
                "Motivo indicato dal sistema: Permission denied."});
}

}  // namespace
}  // namespace brenvale::testing
