// The emulated Uno's serial line runs at the speed that the running code
// sets: bytes that a sketch echoes come back at its baud rate.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "emulator_process.h"

namespace uno {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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
    ASSERT_NE(board.WaitFor("Porta aperta", 2s), "");  // the open restarts the board
    ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");

    // A fifth of a second of bytes on the line, 10 bits each (8N1).
    const double bytesPerSecond = baud / 10.0;
    const std::string sent(static_cast<std::size_t>(bytesPerSecond / 5), 'U');
    ASSERT_EQ(::write(port, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    std::string echoed;
    Clock::time_point first;
    Clock::time_point last;
    const auto deadline = Clock::now() + 5s;
    while (echoed.size() < sent.size() && Clock::now() < deadline) {
      pollfd watch{port, POLLIN, 0};
      if (::poll(&watch, 1, 100) <= 0) {
        continue;
      }
      char chunk[256];
      const ssize_t got = ::read(port, chunk, sizeof chunk);
      if (got > 0) {
        last = Clock::now();
        if (echoed.empty()) {
          first = last;
        }
        echoed.append(chunk, static_cast<std::size_t>(got));
      }
    }
    ::close(port);
    ASSERT_EQ(echoed, sent);
    const std::chrono::duration<double> took = last - first;
    const double rate = static_cast<double>(sent.size() - 1) / took.count();
    std::printf("  %u baud: %zu bytes echoed at %.0f byte/s (%.3f of %.0f)\n", baud, sent.size(),
                rate, rate / bytesPerSecond, bytesPerSecond);
    EXPECT_NEAR(rate / bytesPerSecond, 1.0, 0.1);
  }
}

}  // namespace
}  // namespace uno
