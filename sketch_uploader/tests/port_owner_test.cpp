// Brenvale and the loader keep off each other's port, against the emulated
// Uno, whose line garbles every byte that crosses it at a speed other than
// its UART's, as a real one does. Brenvale started while the loader writes
// refuses without opening the port, and the upload ends verified. The
// loader started while Brenvale holds COM4, as root, whom the port's
// exclusive open does not stop, is refused before avrdude opens the port,
// and Brenvale's next value reaches the board.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "child_process.h"
#include "emulator_process.h"
#include "port_listing.h"
#include "uploader_run.h"
#include "x11_user.h"

namespace brenvale::testing {
namespace {

using namespace std::chrono_literals;
using uno::testing::EmulatorProcess;
using uno::testing::PwmLine;

long Count(const EmulatorProcess& board, const std::string& prefix) {
  return std::count_if(board.seen.begin(), board.seen.end(),
                       [&prefix](const std::string& line) { return line.starts_with(prefix); });
}

// The pid in the port's lock in /run/lock; 0 for none.
pid_t LockHolder(const std::string& port) {
  std::ifstream lock("/run/lock/LCK..pts_" + port.substr(port.rfind('/') + 1));
  long pid = 0;
  return lock >> pid ? static_cast<pid_t>(pid) : 0;
}

TEST(PortOwnerTest, BrenvaleStartedWhileTheLoaderWritesRefusesAndTheUploadEndsVerified) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  auto loader = std::async(std::launch::async, [&board] {
    return RunToEnd({UploaderUnderTest(), "--porta", board.PortPath()});
  });
  ASSERT_NE(board.WaitFor("Scrittura della flash iniziata", 30s), "");
  const pid_t holder = LockHolder(board.PortPath());
  ASSERT_GT(holder, 0) << "the loader holds no lock";
  EXPECT_EQ(ProgramWithPid(holder).rfind("brenvale-carica-sketch (PID ", 0), 0u);

  // The loader is held stopped, its avrdude writing on, until Brenvale has
  // been refused: Brenvale's start, however slow, falls within the upload.
  ::kill(holder, SIGSTOP);
  ChildProcess program({BRENVALE_WITH_COM4, board.PortPath(), ProgramUnderTest()});
  std::string report = FindWindow("Brenvale", 4);
  ::kill(holder, SIGCONT);
  report = report.empty() ? FindWindow("Brenvale", 10) : report;
  ASSERT_FALSE(report.empty()) << "Brenvale showed no report";
  Shell("xdotool windowfocus --sync " + report + " key Escape");  // "Chiudi"
  EXPECT_EQ(program.Exit(10s), 1);
  EXPECT_EQ(FindWindow(kMainTitle, 1), "") << "Brenvale opened its window";

  const ToolRun upload = loader.get();
  std::printf("  brenvale-carica-sketch (uscita %d):\n%s\n", upload.status, upload.output.c_str());
  EXPECT_EQ(upload.status, 0);
  EXPECT_NE(upload.output.find("lo sketch dimmer è sulla scheda e la verifica è riuscita."),
            std::string::npos);
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  EXPECT_EQ(Count(board, "Porta aperta"), 1) << "the port was opened during the upload";
  EXPECT_EQ(Count(board, "Velocità diverse"), 0);
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 1s), PwmLine(0));  // the new sketch's setup
}

TEST(PortOwnerTest, TheLoaderStartedWhileBrenvaleHoldsCom4IsRefusedAndTheNextValueGetsThrough) {
  if (::geteuid() != 0) {
    std::printf("  not root: the port's exclusive open would stop avrdude as well\n");
  }
  EmulatorProcess board;
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  ChildProcess program({BRENVALE_WITH_COM4, board.PortPath(), ProgramUnderTest()});
  const std::string window = FindWindow(kMainTitle);
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");  // Brenvale's open restarts it
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 5s), PwmLine(0));
  const long opened = Count(board, "Porta aperta");

  const ToolRun upload = RunToEnd({UploaderUnderTest(), "--porta", board.PortPath()});
  std::printf("  brenvale-carica-sketch (uscita %d):\n%s\n", upload.status, upload.output.c_str());
  EXPECT_EQ(upload.status, 1);
  EXPECT_NE(upload.output.find("Impossibile usare la porta " + board.PortPath() +
                               ": la porta è già usata da brenvale (PID "),
            std::string::npos);

  Type(window, "99");
  Click(window, "Command1");
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 5s), PwmLine(99));
  EXPECT_EQ(Count(board, "Porta aperta"), opened) << "the loader opened the port";
  Click(window, "Command3");
  EXPECT_EQ(program.Exit(10s), 0);
}

}  // namespace
}  // namespace brenvale::testing
