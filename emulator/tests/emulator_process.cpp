/*
 * Starts the emulator as a child process with its standard output on a pipe, and cuts what arrives
 * there into lines. WaitFor and Collect both draw on NextLine, which takes each line out of the
 * shared buffer and records it in seen, so a line passed over by one call is not found by a later
 * one. A positive pid_ means there is still a child to signal or reap.
 */
#include "emulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace uno::testing {

using Clock = std::chrono::steady_clock;

EmulatorProcess::EmulatorProcess(const std::vector<std::string>& command,
                                 const std::vector<std::string>& options) {
  std::vector<std::string> args{UNO_EMULATOR};
  args.insert(args.end(), options.begin(), options.end());
  if (!command.empty()) {
    args.emplace_back("--");
    args.insert(args.end(), command.begin(), command.end());
  }
  // These pointers refer into args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the dup2 copy on standard
  // output does not carry the flag.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  output_ = pipeFds[0];
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " UNO_EMULATOR);
  }
  // The path is what follows the last space. If the line does not come in time, npos + 1 wraps to
  // 0 and the path is empty.
  const std::string first = WaitFor("Arduino Uno emulato sulla porta ", std::chrono::seconds(10));
  portPath_ = first.substr(first.rfind(' ') + 1);
}

void EmulatorProcess::Signal(int signal) const {
  if (pid_ > 0) {
    ::kill(pid_, signal);
  }
}

// A child stopped by SIGSTOP acts on SIGTERM only once continued; without SIGCONT, waitpid could
// block for good.
EmulatorProcess::~EmulatorProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(output_);
}

std::string EmulatorProcess::NextLine(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    // A line already buffered is returned even when no time is left.
    if (const auto end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      seen.push_back(line);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watch{output_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
      return "";
    }
    char chunk[1024];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got <= 0) {
      // At end of file poll returns at once, so the sleep keeps this loop from spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // ended: wait out the time
      continue;
    }
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string EmulatorProcess::WaitFor(const std::string& prefix, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (Clock::now() < deadline) {
    std::string line =
        NextLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    if (line.rfind(prefix, 0) == 0) {
      return line;
    }
  }
  return "";
}

std::vector<std::string> EmulatorProcess::Collect(const std::string& prefix,
                                                  std::chrono::milliseconds wait) {
  std::vector<std::string> lines;
  const auto deadline = Clock::now() + wait;
  // Runs for the whole wait even after a match, so that extra lines are caught too.
  while (Clock::now() < deadline) {
    const std::string line =
        NextLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    if (!line.empty() && line.rfind(prefix, 0) == 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

int EmulatorProcess::Exit(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is reaped: this keeps the destructor from signalling its pid, and makes a
      // further call return -1 at once.
      pid_ = -1;
      // Death by a signal is reported as shells do: SIGKILL, 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() >= deadline) {
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

std::string PwmLine(unsigned duty) {
  char percent[16];
  // A duty of 128 gives 50.196, printed as 50.2 and then turned into 50,2.
  std::snprintf(percent, sizeof percent, "%.1f", duty * 100.0 / 255.0);
  std::string text = percent;
  text[text.find('.')] = ',';
  return "PWM pin 9: " + std::to_string(duty) + "/255 (" + text + "%)";
}

}  // namespace uno::testing
