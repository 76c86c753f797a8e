// The whole chain: the program's window on an X server, worked as a user
// would, with COM4 on the emulated Uno running the dimmer sketch behind
// Optiboot. What counts is the duty that the board sets on pin 9.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "emulator_process.h"
#include "system_serial_port.h"
#include "x11_user.h"

namespace uno {
namespace {

using namespace std::chrono_literals;
using namespace brenvale::testing;
using testing::PwmLine;

TEST(BoardChainTest, EachAcceptedEntrySetsItsDutyOnTheBoardEvenTheFirstClickAtStartUp) {
  testing::EmulatorProcess board({BRENVALE_WITH_COM4, "{}", ProgramUnderTest()});
  const std::string window = FindWindow(kMainTitle);
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  // At once: the board is still restarting from the open.
  Type(window, "128");
  Click(window, "Command1");

  ASSERT_NE(board.WaitFor("Porta aperta", 30s), "");
  const std::string started = board.WaitFor("Sketch avviato ", 5s);
  ASSERT_FALSE(started.empty());
  const int startMs = std::stoi(started.substr(std::string("Sketch avviato ").size()));
  EXPECT_LT(startMs, brenvale::kBoardStartupHold.count()) << "the hold is shorter than the start";
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 1s), PwmLine(0));  // the sketch's setup
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 30s), PwmLine(128));

  const struct {
    std::string entry;
    unsigned duty;
  } entries[] = {{"0", 0}, {"7", 7}, {"128", 128}, {"255", 255}, {"0255", 255}};
  for (const auto& e : entries) {
    SCOPED_TRACE(e.entry);
    Type(window, e.entry);
    Click(window, "Command1");
    EXPECT_EQ(board.Collect("PWM pin 9: ", 1, 600ms), std::vector<std::string>{PwmLine(e.duty)});
  }
  Click(window, "Command2");
  EXPECT_EQ(board.Collect("PWM pin 9: ", 1, 600ms), std::vector<std::string>{PwmLine(0)});

  for (const std::string entry : {"12a", "256", ""}) {
    SCOPED_TRACE(entry);
    Type(window, entry);
    Click(window, "Command1");
    EXPECT_TRUE(AnswerMessageBox());
    EXPECT_EQ(board.Collect("PWM pin 9: ", 0, 400ms), std::vector<std::string>{});
  }

  Click(window, "Command3");
  EXPECT_EQ(board.Exit(30s), 0);
  for (const std::string& line : board.seen) {
    std::printf("  | %s\n", line.c_str());  // the board's side of the run, for the log
  }
}

// Two commands given while the board still starts wait together: the board
// must read them as two entries, and end at the second. Without the pause
// between them "128" and "Azzera" would reach it as 1280, full power.
TEST(BoardChainTest, TwoCommandsGivenWhileTheBoardStartsReachItAsTwoEntries) {
  const struct {
    std::string first;
    std::string second;  // empty for "Azzera Duty Cycle"
    std::vector<std::string> duties;
  } cases[] = {
      {"128", "", {PwmLine(128), PwmLine(0)}},
      {"7", "42", {PwmLine(7), PwmLine(42)}},
      {"255", "3", {PwmLine(255), PwmLine(3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " then " + (c.second.empty() ? "Azzera" : c.second));
    testing::EmulatorProcess board({BRENVALE_WITH_COM4, "{}", ProgramUnderTest()});
    const std::string window = FindWindow(kMainTitle);
    ASSERT_FALSE(window.empty()) << "the window did not appear";
    Type(window, c.first);
    Click(window, "Command1");
    if (c.second.empty()) {
      Click(window, "Command2");
    } else {
      Type(window, c.second);
      Click(window, "Command1");
    }
    ASSERT_NE(board.WaitFor("Porta aperta", 30s), "");
    ASSERT_NE(board.WaitFor("Sketch avviato ", 5s), "");
    EXPECT_EQ(board.WaitFor("PWM pin 9: ", 1s), PwmLine(0));  // the sketch's setup
    EXPECT_EQ(board.Collect("PWM pin 9: ", c.duties.size(), 600ms), c.duties);
    Click(window, "Command3");
    EXPECT_EQ(board.Exit(30s), 0);
  }
}

}  // namespace
}  // namespace uno
