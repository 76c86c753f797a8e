#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace uno::testing {

// The emulated Uno, started for a test, and the lines that it prints, each
// with the board's own time. A wait for the board gives up only once it has
// passed both on the wall's clock and on the board's, so that a board whose
// emulation a busy machine holds back is given its own time in full.
class EmulatorProcess {
 public:
  // command: what the emulator runs with the port, {} standing for its path;
  // empty for none. options: the emulator's own, such as --vuota.
  explicit EmulatorProcess(const std::vector<std::string>& command = {},
                           const std::vector<std::string>& options = {});
  ~EmulatorProcess();
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  const std::string& PortPath() const { return portPath_; }
  // The next line printed, or "" once the wait is over.
  std::string NextLine(std::chrono::milliseconds wait);
  // Lines up to and including the first that starts with prefix; that line,
  // or "" if none came within the wait. Every line read is kept in seen.
  std::string WaitFor(const std::string& prefix, std::chrono::milliseconds wait);
  // The lines that start with prefix from now on: count of them, however
  // long a busy machine makes them take (up to a bound that only their
  // absence reaches), and any more that come until quiet has passed after
  // the last of those (or after now, for none).
  std::vector<std::string> Collect(const std::string& prefix, std::size_t count,
                                   std::chrono::milliseconds quiet);
  // The board's time when the bytes that it has taken from the PC since it
  // started came to total bytes, in cycles of its clock; 0 if they have not
  // within the wait.
  std::uint64_t WhenReceived(std::size_t total, std::chrono::milliseconds wait);
  // The board's time at which it sent each of its first count bytes to the
  // PC, or fewer if they have not all gone within the wait.
  std::vector<std::uint64_t> WhenSent(std::size_t count, std::chrono::milliseconds wait);
  // The exit status, or -1 if it still runs when the wait is over.
  int Exit(std::chrono::milliseconds wait);
  // Sends the emulator a signal: SIGKILL for a board that goes away at
  // once, SIGSTOP and SIGCONT for one that stops and goes on.
  void Signal(int signal) const;

  std::vector<std::string> seen;

 private:
  using Clock = std::chrono::steady_clock;
  struct Deadline {
    Clock::time_point wall;
    std::uint64_t cycle;
  };
  Deadline After(std::chrono::milliseconds wait) const;
  bool Passed(const Deadline& deadline) const;
  // Waits until the test holds or the deadline passes; the lock is held.
  template <typename Test>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, const Deadline& deadline, Test test);
  void ReadOutput();
  void Take(const std::string& line);

  pid_t pid_ = -1;
  int output_ = -1;
  std::string portPath_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // What the reader thread has taken from the emulator's output.
  struct Line {
    std::string text;
    std::uint64_t cycle;
  };
  std::deque<Line> lines_;
  std::uint64_t boardCycle_ = 0;
  std::size_t received_ = 0;
  std::uint64_t receivedAt_ = 0;
  std::vector<std::uint64_t> sentAt_;
  bool ended_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// "PWM pin 9: 128/255 (50,2%)", as the emulator prints a duty.
std::string PwmLine(unsigned duty);

// The board's time in cycles of its 16 MHz clock.
constexpr std::uint64_t BoardCycles(std::chrono::microseconds time) {
  return static_cast<std::uint64_t>(time.count()) * 16;
}

}  // namespace uno::testing
