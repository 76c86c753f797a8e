// The board ends an entry on a pause in the bytes, so two commands must
// never touch on the line, whatever held them back, and one command's bytes
// must never be split by a pause. Timed at the far end of a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "board_pauses.h"
#include "serial_error.h"
#include "serial_fixture.h"
#include "system_serial_port.h"

namespace brenvale {
namespace {

using namespace std::chrono_literals;
using testing::Burst;

using testing::kDeliveryJitter;
using testing::kPauseTheBoardNeeds;

class EntryPausesTest : public testing::SerialFixture {
 protected:
  // What reaches the far end, as entries the sketch would read: read in a
  // thread of its own while the test works the component.
  void StartReading(std::size_t count, std::chrono::milliseconds stallFirst = 0ms,
                    std::chrono::milliseconds wait = 20s) {
    reader = std::thread([this, count, stallFirst, wait] {
      std::this_thread::sleep_for(stallFirst);
      entries = board.ReadBursts(count, wait, testing::kSketchPause);
    });
  }

  // Each entry's bytes; a long one as its length and its bytes' one value.
  std::vector<std::string> Entries() {
    reader.join();
    std::vector<std::string> bytes;
    for (const Burst& entry : entries) {
      const bool uniform = entry.bytes.find_first_not_of(entry.bytes.front()) == std::string::npos;
      bytes.push_back(entry.bytes.size() > 16 && uniform
                          ? std::to_string(entry.bytes.size()) + " x " + entry.bytes.front()
                          : entry.bytes);
    }
    return bytes;
  }

  // Every pause is longer than the board's own with room to spare, and the
  // pauses are the program's whole pause: their median, which a reader that
  // a busy machine wakes late now and then does not move, as each one.
  void ExpectQuietBetweenEntries() {
    std::vector<std::chrono::steady_clock::duration> pauses;
    for (std::size_t i = 1; i < entries.size(); ++i) {
      pauses.push_back(entries[i].first - entries[i - 1].last);
      EXPECT_GE(pauses.back(), testing::kSketchPause + kDeliveryJitter) << "before entry " << i;
    }
    if (!pauses.empty()) {
      const auto median = pauses.begin() + static_cast<std::ptrdiff_t>(pauses.size() / 2);
      std::nth_element(pauses.begin(), median, pauses.end());
      EXPECT_GE(*median, kPauseTheBoardNeeds - kDeliveryJitter) << "the median";
    }
  }

  std::thread reader;
  std::vector<Burst> entries;
};

TEST_F(EntryPausesTest, CommandsHeldForTheBoardsStartLeaveApartAndEachInOnePiece) {
  MSComm1 = MakeComponent(300ms);
  OpenCom4(*MSComm1);
  StartReading(4);
  Send("128");
  Send("0");
  RunEventLoop(5s);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"128", "0"}));
  ExpectQuietBetweenEntries();
}

TEST_F(EntryPausesTest, CommandsQueuedBehindAStalledLineLeaveApartOnceItMovesAgain) {
  OpenCom4(*MSComm1);
  const std::string longEntry(30'000, '0');  // more than the pseudo-terminal holds
  StartReading(2 * longEntry.size() + 4, 500ms);
  Send(longEntry);
  Send(longEntry);  // the same again, once the first has started on the line
  Send("128");
  Send("0");
  ASSERT_TRUE(MSComm1->HasPendingOutput());
  RunEventLoop(20s);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"30000 x 0", "30000 x 0", "128", "0"}));
  ExpectQuietBetweenEntries();
}

// A byte put on the line as soon as the close has returned comes after
// every byte that the close delivered, whenever the far end reads them.
TEST_F(EntryPausesTest, ClosingDuringTheBoardsStartStillKeepsTheCommandsApart) {
  MSComm1 = MakeComponent(300ms);
  OpenCom4(*MSComm1);
  StartReading(7);
  Send("7");
  Send("42");
  Send("255");
  MSComm1->SetPortOpen(false);
  board.WriteOnTheProgramsSide("#");
  std::vector<std::string> got = Entries();
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(got.back().ends_with("#")) << "closed before the last entry had left";
  got.back().pop_back();
  if (got.back().empty()) {  // the mark came after a pause of its own
    got.pop_back();
    entries.pop_back();
  }
  EXPECT_EQ(got, (std::vector<std::string>{"7", "42", "255"}));
  ExpectQuietBetweenEntries();
}

// Enter held on a focused button sends about 30 commands a second, more than
// the line takes with its pauses: they wait, and closing still delivers all.
TEST_F(EntryPausesTest, CommandsFasterThanTheLineWaitAndClosingDeliversThemAll) {
  OpenCom4(*MSComm1);
  constexpr int kPresses = 60;
  StartReading(kPresses);
  for (int press = 0; press < kPresses; ++press) {
    Send(press % 2 == 0 ? "7" : "0");
    MSComm1->DrainOutput();
    std::this_thread::sleep_for(33ms);
  }
  EXPECT_TRUE(MSComm1->HasPendingOutput()) << "the line kept up: the test shows nothing";
  MSComm1->SetPortOpen(false);
  const std::vector<std::string> got = Entries();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kPresses));
  for (int press = 0; press < kPresses; ++press) {
    EXPECT_EQ(got[static_cast<std::size_t>(press)], press % 2 == 0 ? "7" : "0") << press;
  }
  ExpectQuietBetweenEntries();
}

// A command equal to the last one still waiting whole adds nothing: the
// board gets every change in order, and after a key held down for as long as
// one likes closing waits for one command at most.
TEST_F(EntryPausesTest, ACommandEqualToTheLastOneWaitingIsNotQueuedAgain) {
  MSComm1 = MakeComponent(300ms);
  OpenCom4(*MSComm1);
  StartReading(7);  // bytes
  for (const char* command : {"128", "128", "0", "0", "0", "128"}) {
    Send(command);
  }
  RunEventLoop(5s);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"128", "0", "128"}));
  ExpectQuietBetweenEntries();

  constexpr int kPresses = 60;
  StartReading(std::size_t{3} * kPresses, 0ms, 2s);  // fewer come: all of them within the wait
  for (int press = 0; press < kPresses; ++press) {
    Send(press < kPresses - 1 ? "128" : "0");
    MSComm1->DrainOutput();
    std::this_thread::sleep_for(10ms);
  }
  const auto closing = Clock::now();
  MSComm1->SetPortOpen(false);
  // One "128" on the line, one waiting and the "0": three pauses and their
  // wire time, and what a loaded machine adds.
  EXPECT_LT(Clock::now() - closing, 3 * kPauseTheBoardNeeds + 100ms);
  std::vector<std::string> got = Entries();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "0");
  got.pop_back();
  EXPECT_EQ(std::count(got.begin(), got.end(), "128"), static_cast<long>(got.size()));
  ExpectQuietBetweenEntries();
}

TEST_F(EntryPausesTest, TheLineKeepsItsSettingsUntilTheLastByteHasLeft) {
  const termios before = board.SlaveSettings();
  OpenCom4(*MSComm1);
  const std::string longEntry(30'000, '5');
  termios asTheLastByteCame{};
  std::thread lastByte([&] {
    EXPECT_EQ(board.Read(longEntry.size(), 10s).size(), longEntry.size());
    asTheLastByteCame = board.SlaveSettings();
  });
  Send(longEntry);
  MSComm1->SetPortOpen(false);
  lastByte.join();
  EXPECT_EQ(cfgetospeed(&asTheLastByteCame), B9600);
  EXPECT_EQ(asTheLastByteCame.c_lflag & (ICANON | ECHO), 0u) << "restored under the last bytes";
  const termios after = board.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

}  // namespace
}  // namespace brenvale
