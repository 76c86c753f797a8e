#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace uno::testing {

// The emulated Uno, started for a test, and the lines that it prints.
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
  // The lines that start with prefix among those that come within the wait.
  std::vector<std::string> Collect(const std::string& prefix, std::chrono::milliseconds wait);
  // The exit status, or -1 if it still runs when the wait is over.
  int Exit(std::chrono::milliseconds wait);
  // Sends the emulator a signal: SIGKILL for a board that goes away at
  // once, SIGSTOP and SIGCONT for one that stops and goes on.
  void Signal(int signal) const;

  std::vector<std::string> seen;

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string buffered_;
  std::string portPath_;
};

// "PWM pin 9: 128/255 (50,2%)", as the emulator prints a duty.
std::string PwmLine(unsigned duty);

}  // namespace uno::testing
