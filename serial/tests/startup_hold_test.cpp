#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "serial_fixture.h"

namespace brenvale {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The board restarts when its port opens; what is written meanwhile waits.
class StartupHoldTest : public testing::SerialFixture {
 protected:
  static constexpr auto kHold = 400ms;

  void OpenHeld() {
    MSComm1 = MakeComponent(kHold);
    OpenCom4(*MSComm1);
    openedAt = Clock::now();
  }

  Clock::time_point openedAt;
};

TEST_F(StartupHoldTest, WhatIsWrittenDuringTheStartArrivesAfterItInOrderAndLaterWritesAtOnce) {
  OpenHeld();
  Send("12");
  Send("8");
  EXPECT_TRUE(MSComm1->HasPendingOutput());
  EXPECT_GT(MSComm1->OutputHeldFor().count(), 0);
  MSComm1->DrainOutput();  // an early call from the event loop sends nothing
  EXPECT_EQ(board.Read(3, kHold / 2), "");

  std::this_thread::sleep_for(MSComm1->OutputHeldFor());
  EXPECT_EQ(MSComm1->OutputHeldFor().count(), 0);
  EXPECT_GE(Clock::now() - openedAt, kHold);
  RunEventLoop(1s);
  EXPECT_EQ(board.Read(3, 500ms), "128");
  EXPECT_FALSE(MSComm1->HasPendingOutput());

  std::this_thread::sleep_for(2 * kEntryGap);  // the line has been quiet long enough
  Send("0255");
  EXPECT_FALSE(MSComm1->HasPendingOutput());
  EXPECT_EQ(board.Read(4, 500ms), "0255");
  EXPECT_EQ(board.ReadUntilQuiet(50ms), "");
}

TEST_F(StartupHoldTest, ClosingDuringTheStartStillDeliversWhatWasQueued) {
  OpenHeld();
  Send("255");
  std::string received;
  Clock::time_point arrived;
  std::thread reader([&] {
    received = board.Read(3, 5s);
    arrived = Clock::now();
  });
  MSComm1->SetPortOpen(false);
  reader.join();
  EXPECT_EQ(received, "255");
  EXPECT_GE(arrived - openedAt, kHold);
  EXPECT_FALSE(MSComm1->PortOpen());
}

TEST_F(StartupHoldTest, EachOpenStartsTheHoldAgain) {
  OpenHeld();
  std::this_thread::sleep_for(kHold + 50ms);
  MSComm1->SetPortOpen(false);
  OpenCom4(*MSComm1);
  Send("7");
  EXPECT_GT(MSComm1->OutputHeldFor().count(), 0);
  EXPECT_EQ(board.Read(1, kHold / 2), "");
}

}  // namespace
}  // namespace brenvale
