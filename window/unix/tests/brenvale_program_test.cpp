// Runs the built program on an X server with COM4 on a pseudo-terminal, and
// works its window with the mouse and keyboard as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "child_process.h"
#include "mscomm.h"
#include "pseudo_terminal.h"
#include "serial_error.h"
#include "serial_port.h"
#include "x11_user.h"

namespace brenvale {
namespace {

using namespace std::chrono_literals;
using testing::Shell;

// The program, with COM4 on the given device (or "--missing").
testing::ChildProcess StartBrenvale(const std::string& com4) {
  return testing::ChildProcess({BRENVALE_WITH_COM4, com4, testing::ProgramUnderTest()});
}

void AnswerMessageBox() { ASSERT_TRUE(testing::AnswerMessageBox()) << "no message box"; }

using testing::Click;
using testing::FindWindow;
using testing::kMainTitle;
using testing::Type;

TEST(BrenvaleProgramTest, SendsTheTypedDigitsRefusesBadEntriesResetsAndExits) {
  testing::PseudoTerminal board;
  auto brenvale = StartBrenvale(board.SlavePath());
  const std::string window = FindWindow(kMainTitle);
  ASSERT_FALSE(window.empty()) << "the window did not appear";

  Type(window, "128");
  Click(window, "Command1");
  EXPECT_EQ(board.Read(3, 5000ms), "128");

  Type(window, "12a");
  Click(window, "Command1");
  AnswerMessageBox();
  EXPECT_EQ(board.ReadUntilQuiet(200ms), "");

  Click(window, "Command2");
  EXPECT_EQ(board.Read(1, 5000ms), "0");

  Click(window, "Command3");
  EXPECT_EQ(brenvale.Exit(10s), 0);
  EXPECT_EQ(board.ReadUntilQuiet(200ms), "");
}

// Enter held down on the send button repeats, faster than the line takes
// entries with their pauses, for as long as the user holds it. Esci right
// after must not keep COM4 while a backlog drains: the board gets every
// change, in order, and the port is free at once.
TEST(BrenvaleProgramTest, EnterHeldTenSecondsOnSendThenEsciFreesCom4AtOnce) {
  testing::PseudoTerminal board;
  auto brenvale = StartBrenvale(board.SlavePath());
  const std::string window = FindWindow(kMainTitle);
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  Type(window, "128");
  Click(window, "Command1");  // the send button now has the focus
  Shell("xdotool keydown Return sleep 10 keyup Return");
  Click(window, "Command2");
  const auto exiting = std::chrono::steady_clock::now();
  Click(window, "Command3");
  EXPECT_EQ(brenvale.Exit(30s), 0);
  const auto held = std::chrono::steady_clock::now() - exiting;
  // A "128" on the line, one waiting and the "0", each after its pause, and
  // the program's own exit.
  EXPECT_LT(held, 1s) << "COM4 held after Esci";
  const std::string received = board.ReadUntilQuiet(200ms);
  EXPECT_TRUE(std::regex_match(received, std::regex("(128)+0"))) << received;
  std::printf(
      "COM4 held %lld ms after Esci; %zu entries of \"128\" reached the board\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(held).count()),
      (received.size() - 1) / 3);
}

// Whether another program may take COM4 now: an exclusive open succeeds.
bool Com4IsFree(const testing::PseudoTerminal& board) {
  MSComm other(std::make_unique<PosixSerialPort>([&board](int) { return board.SlavePath(); },
                                                 std::chrono::milliseconds{}));
  other.SetCommPort(4);
  try {
    other.SetPortOpen(true);
  } catch (const SerialError&) {
    return false;
  }
  other.SetPortOpen(false);
  return true;
}

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// The board stops taking data and the user presses Esci: the window stays,
// saying that Brenvale is still sending. "Interrompi" then frees COM4 and
// ends the program at once, long before the line would be given up on. Or
// the board takes data again: the values arrive in order, and the program
// ends by itself.
TEST(BrenvaleProgramTest, ClosedWhileTheBoardTakesNoDataItEndsOnInterrompiOrOnceAllIsSent) {
  for (const bool interrompi : {true, false}) {
    SCOPED_TRACE(interrompi ? "Interrompi" : "the board reads again");
    testing::PseudoTerminal board;
    auto brenvale = StartBrenvale(board.SlavePath());
    const std::string window = FindWindow(kMainTitle);
    ASSERT_FALSE(window.empty()) << "the window did not appear";
    Type(window, "128");
    Click(window, "Command1");
    ASSERT_EQ(board.Read(3, 5000ms), "128");  // the board has started
    board.StopOutput();
    Type(window, "42");
    Click(window, "Command1");
    Click(window, "Command2");
    Click(window, "Command3");
    EXPECT_EQ(brenvale.Exit(1s), -1) << "the program ended with values unsent";
    EXPECT_FALSE(FindWindow(kMainTitle, 1).empty()) << "the window went with values unsent";
    if (interrompi) {
      // Pressed again should the notice not show yet on a busy machine.
      const auto pressed = std::chrono::steady_clock::now();
      bool free = false;
      for (long long clicked = -1000; !free && MsSince(pressed) < 8000;) {
        if (MsSince(pressed) - clicked >= 1000) {
          clicked = MsSince(pressed);
          Click(window, "Command4");
        }
        free = Com4IsFree(board);
      }
      const long long freed = MsSince(pressed);
      EXPECT_EQ(brenvale.Exit(10s), 0);
      const long long ended = MsSince(pressed);
      EXPECT_TRUE(free);
      // Well within the 10.5 s after which the stalled line is given up.
      EXPECT_LT(ended, 5000) << "the program waited for the line";
      std::printf("after Interrompi: COM4 free in %lld ms, the program ended in %lld ms\n", freed,
                  ended);
      board.ResumeOutput();
      EXPECT_EQ(board.ReadUntilQuiet(200ms), "");
    } else {
      board.ResumeOutput();
      EXPECT_EQ(board.Read(3, 5000ms), "420");
      EXPECT_EQ(brenvale.Exit(10s), 0);
    }
  }
}

TEST(BrenvaleProgramTest, WithoutCom4TheErrorIsReportedNoWindowOpensAndTheExitFails) {
  auto brenvale = StartBrenvale("--missing");
  AnswerMessageBox();
  EXPECT_NE(brenvale.Exit(10s), 0);
  EXPECT_EQ(FindWindow(kMainTitle, 1), "");
}

// Started where there is no graphical session, or one that does not answer.
TEST(BrenvaleProgramTest, WithoutADisplayItSaysInItalianThatItNeedsAGraphicalSession) {
  for (const std::string display : {"-u DISPLAY", "DISPLAY=:97"}) {
    const auto run = Shell("env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + display + " '" +
                           testing::ProgramUnderTest() + "' 2>&1");
    EXPECT_EQ(run.status, 1) << display;
    EXPECT_NE(run.output.find("Brenvale ha bisogno di una sessione grafica: avvialo dal desktop"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\nMotivo indicato dal sistema: could not connect to display"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Reinstalling"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace brenvale
