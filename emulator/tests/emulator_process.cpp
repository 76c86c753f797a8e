/*
 * Runs the emulator as a child process and turns what it prints into lines, byte totals and board
 * times that a test can wait on. A reader thread drains the child's output and files each line
 * under mutex_; the test's thread waits on changed_ for the result. NextLine, WaitFor and Collect
 * consume one shared queue, so a line passed over by one is gone for the others, save in seen.
 * WhenReceived and WhenSent read running records and consume nothing.
 */
#include "emulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace uno::testing {
namespace {

using namespace std::chrono_literals;

// How long past a wait on the wall's clock the board's own may still be
// waited for, before its emulation counts as stuck.
constexpr std::chrono::seconds kStuckBoard{30};
// How long lines that must come are waited for.
constexpr std::chrono::seconds kPatience{30};

}  // namespace

EmulatorProcess::EmulatorProcess(const std::vector<std::string>& command,
                                 const std::vector<std::string>& options) {
  std::vector<std::string> args{UNO_EMULATOR, "--tempi"};
  args.insert(args.end(), options.begin(), options.end());
  if (!command.empty()) {
    args.emplace_back("--");
    args.insert(args.end(), command.begin(), command.end());
  }
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  // Close-on-exec keeps both pipe ends out of the child, except for the copy made on its stdout.
  // The parent drops its own write end after the spawn, or the reader would never see the end of
  // the output.
  int pipeFds[2];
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
  // A constructor that throws gets no destructor call, so the pipe is closed here, before the
  // reader thread exists.
  if (spawned != 0) {
    pid_ = -1;
    ::close(output_);
    throw std::runtime_error("cannot start " UNO_EMULATOR);
  }
  reader_ = std::thread([this] { ReadOutput(); });
  const std::string first = WaitFor("Arduino Uno emulato sulla porta ", 10s);
  portPath_ = first.substr(first.rfind(' ') + 1);
}

void EmulatorProcess::Signal(int signal) const {
  // After Exit has reaped the child pid_ is -1, which kill would take as every process it may
  // signal.
  if (pid_ > 0) {
    ::kill(pid_, signal);
  }
}

EmulatorProcess::~EmulatorProcess() {
  // A child stopped by SIGSTOP acts on SIGTERM only once continued; without SIGCONT first, waitpid
  // would hang.
  if (pid_ > 0) {
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // The reader must be joined before its descriptor is closed.
  stop_ = true;
  reader_.join();
  ::close(output_);
}

// The reader thread: takes the emulator's output as it comes, so that the
// emulator never waits on a full pipe while a test does something else.
// The programs it runs may keep the pipe open after it ends.
void EmulatorProcess::ReadOutput() {
  std::string buffered;
  char chunk[4096];
  while (!stop_) {
    pollfd watch{output_, POLLIN, 0};
    // The 100 ms limit lets the loop notice stop_ even when nothing is printed and the pipe stays
    // open.
    if (::poll(&watch, 1, 100) <= 0) {
      continue;
    }
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got <= 0) {
      break;
    }
    buffered.append(chunk, static_cast<std::size_t>(got));
    const std::lock_guard<std::mutex> lock(mutex_);
    // A read may end in mid-line: of "ab\ncd", "ab" is taken and "cd" stays for the next read.
    for (std::size_t end = buffered.find('\n'); end != std::string::npos;
         end = buffered.find('\n')) {
      Take(buffered.substr(0, end));
      buffered.erase(0, end + 1);
    }
    changed_.notify_all();
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

// "@123 text": a line with the board's time; "@123" alone: the time; the
// bytes that cross the line, counted. Lines without a time come from the
// programs that the emulator runs.
void EmulatorProcess::Take(const std::string& line) {
  // A line without a time is given the latest board time known.
  std::uint64_t cycle = boardCycle_;
  std::string text = line;
  if (line.starts_with('@')) {
    char* end = nullptr;
    cycle = std::strtoull(line.c_str() + 1, &end, 10);
    boardCycle_ = std::max(boardCycle_, cycle);
    text = *end == ' ' ? std::string(end + 1) : std::string();
    if (text.empty()) {
      return;
    }
  }
  if (text.starts_with("Dal PC: ")) {
    received_ += std::strtoul(text.c_str() + 8, nullptr, 10);
    receivedAt_ = cycle;
  } else if (text == "Al PC: 1 byte") {
    sentAt_.push_back(cycle);
  } else {
    lines_.push_back({text, cycle});
  }
}

// The caller holds mutex_, as boardCycle_ belongs to the reader too. A wait of 250 ms adds
// 4,000,000 cycles.
EmulatorProcess::Deadline EmulatorProcess::After(std::chrono::milliseconds wait) const {
  return {Clock::now() + wait, boardCycle_ + BoardCycles(wait)};
}

bool EmulatorProcess::Passed(const Deadline& deadline) const {
  const Clock::time_point now = Clock::now();
  if (now < deadline.wall) {
    return false;
  }
  // WNOWAIT leaves an exited child unreaped, so that Exit can still fetch its status. While the
  // child runs, si_pid stays 0.
  siginfo_t exited{};
  const bool gone =
      pid_ <= 0 ||
      ::waitid(P_PID, static_cast<id_t>(pid_), &exited, WEXITED | WNOHANG | WNOWAIT) != 0 ||
      exited.si_pid == pid_;
  return boardCycle_ >= deadline.cycle || ended_ || gone || now >= deadline.wall + kStuckBoard;
}

template <typename Test>
bool EmulatorProcess::WaitUntil(std::unique_lock<std::mutex>& lock, const Deadline& deadline,
                                Test test) {
  // The test comes before the deadline, so what has already arrived counts even when time is up.
  while (!test()) {
    if (Passed(deadline)) {
      return false;
    }
    // The wait releases the lock for the reader. It is kept short because neither the passing of
    // time nor the child's exit notifies changed_.
    changed_.wait_for(lock, 20ms);
  }
  return true;
}

std::string EmulatorProcess::NextLine(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!WaitUntil(lock, After(wait), [this] { return !lines_.empty(); })) {
    return "";
  }
  std::string line = std::move(lines_.front().text);
  lines_.pop_front();
  seen.push_back(line);
  return line;
}

std::string EmulatorProcess::WaitFor(const std::string& prefix, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  // One deadline covers the whole search; lines that don't match don't extend it.
  const Deadline deadline = After(wait);
  while (WaitUntil(lock, deadline, [this] { return !lines_.empty(); })) {
    std::string line = std::move(lines_.front().text);
    lines_.pop_front();
    seen.push_back(line);
    if (line.starts_with(prefix)) {
      return line;
    }
  }
  return "";
}

std::vector<std::string> EmulatorProcess::Collect(const std::string& prefix, std::size_t count,
                                                  std::chrono::milliseconds quiet) {
  std::vector<std::string> lines;
  std::unique_lock<std::mutex> lock(mutex_);
  Deadline deadline = After(count == 0 ? quiet : std::chrono::milliseconds(kPatience));
  while (WaitUntil(lock, deadline, [this] { return !lines_.empty(); })) {
    std::string line = std::move(lines_.front().text);
    lines_.pop_front();
    seen.push_back(line);
    if (line.starts_with(prefix)) {
      lines.push_back(line);
      // The quiet time starts once, at the line that completes the count. With count 1 and 600 ms,
      // a second match within that time is returned too, but does not prolong it.
      if (lines.size() == count) {
        deadline = After(quiet);
      }
    }
  }
  return lines;
}

std::uint64_t EmulatorProcess::WhenReceived(std::size_t total, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  return WaitUntil(lock, After(wait), [&] { return received_ >= total; }) ? receivedAt_ : 0;
}

std::vector<std::uint64_t> EmulatorProcess::WhenSent(std::size_t count,
                                                     std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitUntil(lock, After(wait), [&] { return sentAt_.size() >= count; });
  return {sentAt_.begin(),
          sentAt_.begin() + static_cast<std::ptrdiff_t>(std::min(count, sentAt_.size()))};
}

int EmulatorProcess::Exit(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Forgetting the pid keeps the destructor and Signal from reaching an unrelated process that
      // is later given the same number.
      pid_ = -1;
      // Death by a signal is told as a shell does: SIGKILL, 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() >= deadline) {
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

std::string PwmLine(unsigned duty) {
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.1f", duty * 100.0 / 255.0);
  std::string text = percent;
  // The emulator prints a decimal comma: 128 gives 50.196, rounded to "50.2" and turned into
  // "50,2".
  text[text.find('.')] = ',';
  return "PWM pin 9: " + std::to_string(duty) + "/255 (" + text + "%)";
}

}  // namespace uno::testing
