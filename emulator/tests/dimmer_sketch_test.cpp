// The dimmer sketch on the emulated Uno, with bytes written straight to the
// board's port as a terminal program would write them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "emulator_process.h"

namespace uno {
namespace {

using namespace std::chrono_literals;
using testing::PwmLine;

class DimmerSketchTest : public ::testing::Test {
 protected:
  // Opens the board's port, which restarts it, as a program would.
  void OpenPort() {
    port = ::open(board.PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port, 0);
    termios raw{};
    ::tcgetattr(port, &raw);
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B9600);  // the sketch's
    ::tcsetattr(port, TCSANOW, &raw);
  }
  // Opens the port and waits until the sketch runs and has made pin 9 an
  // output, driven low.
  void OpenAndWaitForTheSketch() {
    OpenPort();
    ASSERT_NE(board.WaitFor("Porta aperta", 2s), "");
    ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
    ASSERT_EQ(board.WaitFor("PWM pin 9: ", 1s), PwmLine(0));
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(::write(port, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    written += bytes.size();
  }
  // The duties that the last bytes written set, once the board has them: the
  // count expected, and any more within the time the bytes take at 9600 baud
  // and the sketch's 20 ms gap, with a margin, of the board's time.
  std::vector<std::string> DutiesFor(std::size_t bytes, std::size_t duties) {
    EXPECT_NE(board.WhenReceived(written, 10s), 0U) << "the board never had the bytes";
    return board.Collect("PWM pin 9: ", duties, std::chrono::milliseconds(250 + bytes * 11 / 10));
  }
  ~DimmerSketchTest() override {
    if (port >= 0) {
      ::close(port);
    }
  }

  testing::EmulatorProcess board;
  int port = -1;
  std::size_t written = 0;
};

TEST_F(DimmerSketchTest, EachEntrySetsItsDutyCappedAndWhatIsNoDigitEndsAnEntry) {
  OpenAndWaitForTheSketch();

  const struct {
    std::string bytes;
    std::vector<unsigned> duties;
  } cases[] = {
      {"128", {128}},
      {"0", {0}},
      {"7", {7}},
      {"255", {255}},
      {"0255", {255}},
      {"256", {255}},
      {std::string(40, '9'), {255}},
      {std::string(300, '0') + "42", {42}},
      {"7x9", {7, 9}},
      {"-5", {5}},
      {"12\r\n", {12}},
      {"abc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    Write(c.bytes);
    std::vector<std::string> expected;
    expected.reserve(c.duties.size());
    for (const unsigned duty : c.duties) {
      expected.push_back(PwmLine(duty));
    }
    EXPECT_EQ(DutiesFor(c.bytes.size(), expected.size()), expected);
  }
}

TEST_F(DimmerSketchTest, APauseEndsAnEntryAndBytesBackToBackMakeOne) {
  OpenAndWaitForTheSketch();

  // The pause: nothing more comes until the sketch has ended the entry.
  Write("12");
  EXPECT_EQ(DutiesFor(2, 1), std::vector<std::string>{PwmLine(12)});
  Write("34");
  EXPECT_EQ(DutiesFor(2, 1), std::vector<std::string>{PwmLine(34)});

  Write("1");
  Write("2");
  Write("8");
  EXPECT_EQ(DutiesFor(3, 1), std::vector<std::string>{PwmLine(128)});
}

TEST_F(DimmerSketchTest, OpeningThePortRestartsTheBoardAndTheBootloaderLosesWhatComesFirst) {
  board.WaitFor("PWM pin 9: ", 2s);  // the board's power-on
  OpenPort();
  EXPECT_EQ(board.NextLine(2s), "Porta aperta: la scheda si riavvia (DTR)");
  Write("77");  // at once, as a program that writes as soon as it opens
  EXPECT_NE(board.WaitFor("Sketch avviato", 5s), "");
  EXPECT_EQ(board.NextLine(1s), "Persi nel bootloader: 2 byte");
  EXPECT_EQ(board.Collect("PWM pin 9: ", 1, 500ms), std::vector<std::string>{PwmLine(0)});

  ::close(port);
  port = -1;
  EXPECT_EQ(board.NextLine(2s), "Porta chiusa");
  OpenPort();
  EXPECT_EQ(board.NextLine(2s), "Porta aperta: la scheda si riavvia (DTR)");
}

}  // namespace
}  // namespace uno
