// The emulated Uno's serial line runs at the speed that the running code
// sets: bytes that a sketch echoes come back at its baud rate, in the
// board's own time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator_process.h"

namespace uno {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What comes back on the port, until count bytes have or the wait is over.
std::string ReadBack(int port, std::size_t count, std::chrono::seconds wait) {
  std::string bytes;
  const auto deadline = Clock::now() + wait;
  while (bytes.size() < count && Clock::now() < deadline) {
    pollfd watch{port, POLLIN, 0};
    char chunk[256];
    if (::poll(&watch, 1, 100) > 0) {
      const ssize_t got = ::read(port, chunk, sizeof chunk);
      bytes.append(chunk, got > 0 ? static_cast<std::size_t>(got) : 0);
    }
  }
  return bytes;
}

TEST(UartTimingTest, EchoedBytesComeBackAtTheBaudRateThatTheSketchSet) {
  for (const unsigned baud : {9600U, 115200U}) {
    SCOPED_TRACE(baud);
    testing::EmulatorProcess board(
        {}, {"--sketch", ECHO_SKETCHES + std::to_string(baud) + "/echo.elf"});
    const int port = ::open(board.PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port, 0);
    termios raw{};
    ::tcgetattr(port, &raw);
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, baud == 9600 ? B9600 : B115200);  // the sketch's
    ::tcsetattr(port, TCSANOW, &raw);
    ASSERT_NE(board.WaitFor("Porta aperta", 10s), "");  // the open restarts the board
    ASSERT_NE(board.WaitFor("Sketch avviato", 10s), "");

    // A fifth of a second of bytes on the line, 10 bits each (8N1).
    const double bytesPerSecond = baud / 10.0;
    const std::string sent(static_cast<std::size_t>(bytesPerSecond / 5), 'U');
    ASSERT_EQ(::write(port, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    const std::vector<std::uint64_t> at = board.WhenSent(sent.size(), 30s);
    EXPECT_EQ(ReadBack(port, sent.size(), 30s), sent);
    ::close(port);
    ASSERT_EQ(at.size(), sent.size());
    // The board's time from the first byte echoed to the last: how busy the
    // machine is changes nothing of it. The speed that the UART's divider
    // gives is within 2.1 % of the one asked for (115200 is 117647).
    const double took = static_cast<double>(at.back() - at.front()) / 16e6;
    const double rate = static_cast<double>(sent.size() - 1) / took;
    std::printf("  %u baud: %zu bytes echoed at %.0f byte/s (%.3f of %.0f) of the board's time\n",
                baud, sent.size(), rate, rate / bytesPerSecond, bytesPerSecond);
    EXPECT_NEAR(rate / bytesPerSecond, 1.0, 0.025);
  }
}

}  // namespace
}  // namespace uno
