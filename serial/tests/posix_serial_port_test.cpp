#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "line_settings.h"
#include "serial_error.h"
#include "serial_fixture.h"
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

TEST_F(PosixSerialPortTest, TheReportOfABusyPortNamesTheProgramThatHoldsIt) {
  // A program that opens the port, locks it and keeps it.
  const std::string holder = "exec 3<>\"$0\"; flock -x 3; echo locked; exec sleep 30";
  FILE* child =
      ::popen(("sh -c '" + holder + "' " + board.SlavePath() + " & echo $!").c_str(), "r");
  ASSERT_NE(child, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, child), nullptr);
  const pid_t pid = static_cast<pid_t>(std::strtol(line, nullptr, 10));
  ASSERT_NE(std::fgets(line, sizeof line, child), nullptr);  // "locked"
  const std::string comm = "/proc/" + std::to_string(pid) + "/comm";
  for (int look = 0; look < 200 && FirstLineOf(comm) != "sleep"; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // until the shell is sleep
  }

  const SerialError error = Refusal([&] { OpenCom4(*MSComm1); });
  ::kill(pid, SIGKILL);
  ::pclose(child);
  EXPECT_EQ(error.kind(), Kind::kBusy);
  const std::string report = error.what();
  EXPECT_NE(report.find("\n\nLa porta è usata da: "), std::string::npos) << report;
  EXPECT_NE(report.find("sleep (PID " + std::to_string(pid) + ")"), std::string::npos) << report;
  EXPECT_NE(report.find("Chiudi "), std::string::npos) << report;
}

TEST_F(PosixSerialPortTest, TheReportOfAForbiddenPortNamesItsGroupAndTheCommandThatGrantsIt) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to hand the port to a group and become another user";
  }
  ASSERT_EQ(::chown(board.SlavePath().c_str(), 0, 20), 0);  // dialout on Debian
  ASSERT_EQ(::chmod(board.SlavePath().c_str(), 0660), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string report = "opened";
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
      try {
        OpenCom4(*MSComm1);
      } catch (const SerialError& e) {
        report = e.what();
      }
    }
    (void)!::write(pipeFds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string report;
  char chunk[512];
  for (ssize_t got = 0; (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
    report.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_NE(report.find("accesso negato alla porta"), std::string::npos) << report;
  EXPECT_NE(report.find("La porta appartiene al gruppo dialout."), std::string::npos) << report;
  EXPECT_NE(report.find("sudo usermod -aG dialout nobody"), std::string::npos) << report;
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
  // Within the wait that the line's speed allows for, with every byte and pause.
  const auto allowed =
      std::chrono::seconds(2) +
      2 * (WireTime(ParseLineSettings("115200,N,8,1"), 30'000 + 4096) + 2 * kEntryGap);
  EXPECT_LT(Clock::now() - closing, allowed + std::chrono::milliseconds(500));
  EXPECT_EQ(error.kind(), Kind::kLineFailed);
  EXPECT_NE(error.reason().find(" byte non trasmessi: la linea non li accetta"), std::string::npos)
      << error.reason();
  EXPECT_FALSE(MSComm1->PortOpen());
  OpenCom4(*MSComm1);  // and the port is free again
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
