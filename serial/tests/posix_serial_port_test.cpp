#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "in_a_child.h"
#include "line_settings.h"
#include "port_path.h"
#include "serial_error.h"
#include "serial_fixture.h"
#include "system_message.h"
#include "system_serial_port.h"

namespace brenvale {
namespace {

using Kind = SerialError::Kind;

std::string FirstLineOf(const std::string& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  return text;
}

class PosixSerialPortTest : public testing::SerialFixture {
 protected:
  // Runs the call and hands back the SerialError it must throw.
  template <typename Call>
  SerialError Refusal(Call call) {
    try {
      call();
    } catch (const SerialError& error) {
      return error;
    }
    ADD_FAILURE() << "no SerialError";
    return SerialError(Kind::kOpenFailed, "none");
  }

  std::string PatternOf(std::size_t size) {
    std::string bytes(size, '0');
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<char>('0' + (i * 7 + i / 10) % 10);
    }
    return bytes;
  }
};

TEST_F(PosixSerialPortTest, PortOpenFollowsTheLine) {
  EXPECT_FALSE(MSComm1->PortOpen());
  OpenCom4(*MSComm1);
  EXPECT_TRUE(MSComm1->PortOpen());
  MSComm1->SetPortOpen(false);
  EXPECT_FALSE(MSComm1->PortOpen());
  MSComm1->SetPortOpen(false);
  EXPECT_FALSE(MSComm1->PortOpen());
}

TEST_F(PosixSerialPortTest, AMissingPortIsRefusedWithItsNameAndTheSystemsReason) {
  MSComm1->SetCommPort(3);
  const SerialError error = Refusal([&] { MSComm1->SetPortOpen(true); });
  EXPECT_EQ(error.kind(), Kind::kMissing);
  EXPECT_EQ(error.port(), "COM3");
  EXPECT_NE(std::string(error.what()).find("/nonexistent/ttyS2"), std::string::npos);
  EXPECT_FALSE(error.reason().empty());
  EXPECT_FALSE(MSComm1->PortOpen());
}

// A program by that name (a link to sleep) opens the port, locks it and
// keeps it: any program, and ModemManager, which the report explains; and
// one in a mount namespace of its own, where the port is /dev/COM4.
TEST_F(PosixSerialPortTest, TheReportOfABusyPortNamesTheProgramThatHoldsIt) {
  const std::filesystem::path links =
      std::filesystem::temp_directory_path() / ("holders-" + std::to_string(::getpid()));
  std::filesystem::create_directories(links);
  const std::string inNamespace = BRENVALE_WITH_COM4 " " + board.SlavePath() + " ";
  const struct {
    std::string name;
    std::string advice;
    std::string opener;  // what runs the holder, which opens its $0
  } holders[] = {
      // this one holds the pty too
      {"sleep", "Chiudi quei programmi e avvia di nuovo Brenvale.", ""},
      {"ModemManager", "ModemManager prova con comandi AT ogni porta che sembra un modem", ""},
      {"minicom", "Chiudi quei programmi e avvia di nuovo Brenvale.", inNamespace},
  };
  for (const auto& h : holders) {
    std::filesystem::create_symlink("/bin/sleep", links / h.name);
    const std::string holder =
        "exec 3<>\"$0\"; flock -x 3; echo locked; exec " + (links / h.name).string() + " 30";
    const std::string port = h.opener.empty() ? board.SlavePath() : "/dev/COM4";
    std::string command = h.opener + "sh -c '";
    command += holder + "' ";
    command += port + " & echo $!";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, child), nullptr);
    const pid_t pid = static_cast<pid_t>(std::strtol(line, nullptr, 10));
    ASSERT_NE(std::fgets(line, sizeof line, child), nullptr);  // "locked"
    const std::string comm = "/proc/" + std::to_string(pid) + "/comm";
    for (int look = 0; look < 200 && FirstLineOf(comm) != h.name; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // until the shell is it
    }

    const SerialError error = Refusal([&] { OpenCom4(*MSComm1); });
    ::kill(pid, SIGKILL);
    ::pclose(child);
    EXPECT_EQ(error.kind(), Kind::kBusy);
    const PortReport& report = error.report();
    EXPECT_EQ(report.problem.rfind("La porta COM4 è già usata da ", 0), 0u) << report.problem;
    EXPECT_NE(report.problem.find(h.name + " (PID " + std::to_string(pid) + ")"), std::string::npos)
        << report.problem;
    EXPECT_NE((report.action + "\n" + report.details).find(h.advice), std::string::npos)
        << report.action << "\n"
        << report.details;
    EXPECT_NE(report.details.find("Porta: COM4 (" + board.SlavePath() + ")"), std::string::npos)
        << report.details;
  }
  std::filesystem::remove_all(links);
}

TEST_F(PosixSerialPortTest, TheReportOfAForbiddenPortNamesItsGroupAndTheCommandThatGrantsIt) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to hand the port to a group and become another user";
  }
  ASSERT_EQ(::chown(board.SlavePath().c_str(), 0, 20), 0);  // dialout on Debian
  ASSERT_EQ(::chmod(board.SlavePath().c_str(), 0660), 0);
  const std::string report = testing::AsNobody([this] {
    try {
      OpenCom4(*MSComm1);
    } catch (const SerialError& e) {
      return std::string(e.what());
    }
    return std::string("opened");
  });
  EXPECT_EQ(
      report.rfind("Non hai il permesso di usare la porta COM4: è riservata al gruppo "
                   "dialout.\nChiedi all'insegnante (o al tecnico della scuola) di aggiungere "
                   "il tuo utente al gruppo dialout: guida, capitolo 7.\nPoi esci dalla "
                   "sessione, rientra e avvia di nuovo Brenvale.\n\n",
                   0),
      0u)
      << report;
  // The group and the user, for whoever helps; the command is the guide's.
  EXPECT_NE(report.find("La porta appartiene al gruppo dialout, di cui l'utente nobody non fa "
                        "parte: un amministratore può aggiungerlo al gruppo (guida, capitolo 7); "
                        "poi nobody deve uscire dalla sessione e rientrare."),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("sudo"), std::string::npos) << report;
}

// What opening COM4 through this component reports to a user outside every
// group (nobody), in a child made that user.
std::string ReportToNobody(MSComm& component) {
  return testing::AsNobody([&component] {
    try {
      component.SetCommPort(4);
      component.SetPortOpen(true);
    } catch (const SerialError& e) {
      return std::string(e.what());
    }
    return std::string("opened");
  });
}

// A desktop without /dev/COM4 has /dev/ttyS3, root:dialout 0660, whether or
// not a UART stands behind it. Without one (sysfs: type 0) the report is
// that of a missing COM4, never the group's; with one (a pty stands in for
// it) the user is told of the group.
TEST_F(PosixSerialPortTest, AnEmptyTtyS3IsAMissingCom4AndOnlyARealOneIsForbidden) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to make a device node and become another user";
  }
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("ttys3-" + std::to_string(::getpid()));
  fs::create_directories(root / "dev");
  fs::create_directories(root / "sys/class/tty/ttyS3");
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const fs::path node = root / "dev/ttyS3";
  ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0660, makedev(4, 67)), 0);  // as the kernel's
  ASSERT_EQ(::chown(node.c_str(), 0, 20), 0);                           // dialout on Debian
  ASSERT_EQ(::chmod(node.c_str(), 0660), 0);
  std::ofstream(root / "sys/class/tty/ttyS3/type") << "0\n";  // PORT_UNKNOWN
  const auto component = [this, &root] {
    return std::make_unique<MSComm>(std::make_unique<PosixSerialPort>(
        [&root](int port) { return ComPortPath(port, root / "dev", root / "sys"); },
        std::chrono::milliseconds::zero(), root / "sys", locks.Path(), NoPackageRule()));
  };
  std::string report = ReportToNobody(*component());
  EXPECT_EQ(report.rfind("Non c'è nessuna porta seriale: la scheda Arduino non è collegata.\n", 0),
            0u)
      << report;
  EXPECT_NE(report.find("\nPorta: COM4 (" + (root / "dev/COM4").string() +
                        ")\nMotivo indicato dal sistema: " + SystemWords(ENOENT) +
                        "\nCodice di errore: 2"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("dialout"), std::string::npos) << report;
  EXPECT_EQ(report.find("permesso"), std::string::npos) << report;

  fs::remove(node);
  fs::create_symlink(board.SlavePath(), node);
  ASSERT_EQ(::chown(board.SlavePath().c_str(), 0, 20), 0);
  ASSERT_EQ(::chmod(board.SlavePath().c_str(), 0660), 0);
  std::ofstream(root / "sys/class/tty/ttyS3/type") << "4\n";  // PORT_16550A
  report = ReportToNobody(*component());
  EXPECT_EQ(report.rfind("Non hai il permesso di usare la porta COM4: è riservata al gruppo "
                         "dialout.\n",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("di cui l'utente nobody non fa parte"), std::string::npos) << report;
  fs::remove_all(root);
}

TEST_F(PosixSerialPortTest, APortHeldByAnotherProgramIsBusyAndCanBeOpenedOnceFree) {
  const int other = ::open(board.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const SerialError error = Refusal([&] { OpenCom4(*MSComm1); });
  EXPECT_EQ(error.kind(), Kind::kBusy);
  EXPECT_NE(std::string(error.what()).find("COM4"), std::string::npos);
  EXPECT_FALSE(MSComm1->PortOpen());

  ::close(other);
  OpenCom4(*MSComm1);
  EXPECT_TRUE(MSComm1->PortOpen());
}

// The port's UUCP lock, in the folder that the fixture's component keeps
// its locks in.
std::filesystem::path LockOf(const testing::PseudoTerminal& board,
                             const std::filesystem::path& folder) {
  const std::string& slave = board.SlavePath();
  return folder / ("LCK..pts_" + slave.substr(slave.rfind('/') + 1));
}

// The sketch loader, minicom and the like lock the port without always
// holding it open: the port is not opened (which would reset the board
// and set the line's speed under them), and the report names the program.
TEST_F(PosixSerialPortTest, APortThatAnotherProgramHasLockedIsNotOpenedAndItsHolderIsNamed) {
  const testing::NamedProcess loader;
  char lock[16];
  std::snprintf(lock, sizeof lock, "%10d\n", static_cast<int>(loader.Pid()));
  std::ofstream(LockOf(board, locks.Path())) << lock;
  const unsigned speed = board.SlaveSpeed();
  ASSERT_NE(speed, 9600u);

  const SerialError error = Refusal([&] { OpenCom4(*MSComm1); });
  EXPECT_EQ(error.kind(), Kind::kBusy);
  EXPECT_EQ(error.report().problem, "La porta COM4 è già usata da " + loader.Holder() + ".");
  EXPECT_EQ(error.report().action, "Chiudi quel programma e avvia di nuovo Brenvale.");
  EXPECT_NE(error.report().details.find("Dettagli: la porta è bloccata dal file " +
                                        LockOf(board, locks.Path()).string()),
            std::string::npos)
      << error.report().details;
  EXPECT_EQ(board.SlaveSpeed(), speed) << "the port was opened";
  EXPECT_FALSE(MSComm1->PortOpen());
  EXPECT_EQ(FirstLineOf(LockOf(board, locks.Path())), std::string(lock, 10));
}

// For the sketch loader, minicom and the like to see, from before the open
// to after the close.
TEST_F(PosixSerialPortTest, WhileThePortIsOpenItsLockNamesThisProgram) {
  OpenCom4(*MSComm1);
  EXPECT_EQ(std::stol(FirstLineOf(LockOf(board, locks.Path()))), ::getpid());
  MSComm1->SetPortOpen(false);
  EXPECT_FALSE(std::filesystem::exists(LockOf(board, locks.Path())));
  MSComm1->SetCommPort(3);  // a missing port: the lock is not left behind
  EXPECT_EQ(Refusal([&] { MSComm1->SetPortOpen(true); }).kind(), Kind::kMissing);
  EXPECT_TRUE(std::filesystem::is_empty(locks.Path()));
}

TEST_F(PosixSerialPortTest, TheOpenPortIsExclusiveAndCloseLeavesItAsItWas) {
  const termios before = board.SlaveSettings();
  OpenCom4(*MSComm1);
  const int probe = ::open(board.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);  // root ignores TIOCEXCL, so ask for the flag itself
  int exclusive = 0;
  ASSERT_EQ(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);

  MSComm1->SetPortOpen(false);
  ASSERT_EQ(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ::flock(probe, LOCK_UN);
  ::close(probe);
  const termios after = board.SlaveSettings();
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));

  OpenCom4(*MSComm1);
  EXPECT_TRUE(MSComm1->PortOpen());
}

TEST_F(PosixSerialPortTest, APeerThatDoesNotReadNeverHoldsUpOutputAndLosesNothing) {
  OpenCom4(*MSComm1);
  int announced = 0;
  MSComm1->SetPendingOutputListener([&] { ++announced; });
  const std::string sent = PatternOf(100'000);
  Send(sent);  // a write that blocked would hang here
  ASSERT_TRUE(MSComm1->HasPendingOutput());
  EXPECT_GT(announced, 0);

  std::string received;
  while (received.size() < sent.size()) {
    const std::string chunk =
        board.Read(sent.size() - received.size(), std::chrono::milliseconds(20));
    received += chunk;
    MSComm1->DrainOutput();
    if (chunk.empty() && !MSComm1->HasPendingOutput()) {
      break;
    }
  }
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent) << "bytes reordered or changed";
  EXPECT_FALSE(MSComm1->HasPendingOutput());
}

TEST_F(PosixSerialPortTest, ClosingWritesWhatIsStillQueued) {
  OpenCom4(*MSComm1);
  const std::string sent = PatternOf(50'000);
  Send(sent);
  ASSERT_TRUE(MSComm1->HasPendingOutput());
  std::string received;
  std::thread reader([&] { received = board.Read(sent.size(), std::chrono::seconds(10)); });
  MSComm1->SetPortOpen(false);
  reader.join();
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

TEST_F(PosixSerialPortTest, ClosingOnAStalledBoardGivesUpInTimeAndSaysWhatWasLost) {
  MSComm1->SetCommPort(4);
  MSComm1->SetSettings("115200,N,8,1");  // a short wait, as the wait follows the line's speed
  MSComm1->SetPortOpen(true);
  Send(PatternOf(30'000));  // more than the pseudo-terminal holds; nobody reads
  ASSERT_TRUE(MSComm1->HasPendingOutput());

  const auto closing = Clock::now();
  const SerialError error = Refusal([&] { MSComm1->SetPortOpen(false); });
  // Once the line has taken nothing for as long as its speed allows, with a
  // driver that passes on blocks of some kilobytes. A terminal takes more of
  // a long command as the line makes room, so the wait does not grow with it.
  const auto allowed =
      std::chrono::seconds(2) + 2 * WireTime(ParseLineSettings("115200,N,8,1"), 4096);
  const auto waited = Clock::now() - closing;
  EXPECT_GT(waited, allowed - std::chrono::milliseconds(50));
  EXPECT_LT(waited, allowed + std::chrono::milliseconds(500));
  EXPECT_EQ(error.kind(), Kind::kLineStalled);
  EXPECT_NE(std::string(error.what()).find("\nDettagli: "), std::string::npos) << error.what();
  EXPECT_NE(error.reason().find(" byte non trasmessi: la linea non li accetta"), std::string::npos)
      << error.reason();
  EXPECT_FALSE(MSComm1->PortOpen());
  OpenCom4(*MSComm1);  // and the port is free again
}

// Closing from the window's event loop never waits: each look hands the line
// what it takes, and once the line has carried everything, in order, the
// port closes.
TEST_F(PosixSerialPortTest, ClosingFromTheEventLoopDeliversEveryCommandInOrderThenCloses) {
  OpenCom4(*MSComm1, "115200,N,8,1");
  const std::string sent = PatternOf(40'000);  // more than the pseudo-terminal holds
  Send(sent);
  Send("0");
  std::string received;
  bool closed = false;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!closed && Clock::now() < deadline) {
    closed = MSComm1->ContinueClosing();
    received += board.Read(65536, kClosingLook);
  }
  EXPECT_TRUE(closed);
  EXPECT_FALSE(MSComm1->PortOpen());
  received += board.ReadUntilQuiet(std::chrono::milliseconds(100));
  EXPECT_TRUE(received == sent + "0") << received.size() << " of " << sent.size() + 1 << " bytes";
}

// On a line that takes nothing, each look returns at once, the port still
// open. Given up, the port is free at once; left alone, the looks give up as
// Close does, with the stalled line's report.
TEST_F(PosixSerialPortTest, ClosingFromTheEventLoopOnAStalledLineReturnsAndIsGivenUpOrGivesUp) {
  for (const bool abandoned : {true, false}) {
    SCOPED_TRACE(abandoned ? "given up" : "left alone");
    OpenCom4(*MSComm1, "115200,N,8,1");
    Send(PatternOf(30'000));  // nobody reads
    for (int look = 0; look < 10; ++look) {
      ASSERT_FALSE(MSComm1->ContinueClosing());  // a look that waited for the line would hang
      EXPECT_TRUE(MSComm1->PortOpen());
    }
    if (abandoned) {
      MSComm1->AbandonOutput();
      EXPECT_FALSE(MSComm1->PortOpen());
      auto other = MakeComponent();
      OpenCom4(*other);  // another program may open it now
      other->SetPortOpen(false);
      board.ReadUntilQuiet(std::chrono::milliseconds(50));  // what the line took before
      continue;
    }
    const SerialError error = Refusal([&] {
      const auto deadline = Clock::now() + std::chrono::seconds(30);
      while (!MSComm1->ContinueClosing() && Clock::now() < deadline) {
        std::this_thread::sleep_for(kClosingLook);
      }
    });
    EXPECT_EQ(error.kind(), Kind::kLineStalled);
    EXPECT_FALSE(MSComm1->PortOpen());
  }
}

// A program stopped while it closes (Ctrl-Z, a debugger, a suspended laptop)
// and continued long after finds a line that took all it was given: it
// delivers the rest and reports nothing.
TEST_F(PosixSerialPortTest, AProgramStoppedWhileClosingDeliversEverythingOnceContinued) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    int status = 1;
    try {
      MSComm1 = MakeComponent(std::chrono::milliseconds(1000));
      OpenCom4(*MSComm1);
      for (const char* command : {"128", "0", "7"}) {
        Send(command);
      }
      (void)!::write(ready[1], "c", 1);
      MSComm1->SetPortOpen(false);  // waits for the board's start, and is stopped
      status = 0;
    } catch (const SerialError& error) {
      std::fprintf(stderr, "%s\n", error.what());
    }
    ::_exit(status);
  }
  ::close(ready[1]);
  char closing = 0;
  ASSERT_EQ(::read(ready[0], &closing, 1), 1);
  ::close(ready[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(child, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::seconds(12));
  ::kill(child, SIGCONT);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the close gave up";
  EXPECT_EQ(board.Read(5, std::chrono::milliseconds(2000)), "12807");
}

TEST_F(PosixSerialPortTest, ABoardThatGoesAwayMakesTheNextWriteALineError) {
  OpenCom4(*MSComm1);
  board.CloseMaster();
  const SerialError error = Refusal([&] { Send("12"); });
  EXPECT_EQ(error.kind(), Kind::kLineFailed);
  EXPECT_NE(std::string(error.what()).find("COM4"), std::string::npos);
  EXPECT_FALSE(error.reason().empty());
  // The failure is told once: after it nothing is pending, and nothing tries
  // the line again, the event loop's drains and later commands included,
  // until the port is opened again.
  EXPECT_TRUE(MSComm1->LineFailed());
  EXPECT_FALSE(MSComm1->HasPendingOutput());
  EXPECT_NO_THROW(MSComm1->DrainOutput());
  EXPECT_NO_THROW(Send("7"));
  EXPECT_FALSE(MSComm1->HasPendingOutput());
}

TEST_F(PosixSerialPortTest, PropertiesRefuseWhatCannotBeDone) {
  EXPECT_EQ(Refusal([&] { MSComm1->SetOutput(u"1"); }).kind(), Kind::kNotOpen);
  EXPECT_EQ(Refusal([&] { MSComm1->SetCommPort(0); }).kind(), Kind::kInvalidPort);
  EXPECT_EQ(Refusal([&] { MSComm1->SetSettings("9600,N,8"); }).kind(), Kind::kInvalidSettings);
  EXPECT_EQ(MSComm1->Settings(), "9600,N,8,1");
  EXPECT_EQ(Refusal([&] {
              MSComm1->SetSettings("14400,N,8,1");
              MSComm1->SetCommPort(4);
              MSComm1->SetPortOpen(true);
            }).kind(),
            Kind::kSettingsRefused);
  EXPECT_FALSE(MSComm1->PortOpen());

  OpenCom4(*MSComm1);
  EXPECT_EQ(Refusal([&] { MSComm1->SetPortOpen(true); }).kind(), Kind::kAlreadyOpen);
  EXPECT_EQ(Refusal([&] { MSComm1->SetCommPort(3); }).kind(), Kind::kAlreadyOpen);
  EXPECT_EQ(Refusal([&] { MSComm1->SetOutput(u"\u00E8"); }).kind(), Kind::kInvalidOutput);
  MSComm1->SetInputLen(0);
  EXPECT_EQ(board.ReadUntilQuiet(std::chrono::milliseconds(50)), "");
}

}  // namespace
}  // namespace brenvale
