#include "captured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace brenvale::upload {
namespace {

// How often a run with a deadline looks at it again, and at the program.
constexpr auto kLookAgain = std::chrono::milliseconds(50);
// How long a stopped program may take to be gone.
constexpr auto kEndWithin = std::chrono::seconds(5);

// The strings as the null-ended array of pointers that exec takes.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// The program's file as exec takes it: the name looked up on PATH, as the
// shell does, unless it has a slash; "" when there is none.
std::string ProgramFile(const RunRequest& request) {
  const std::string& name = request.program.empty() ? request.argv.front() : request.program;
  if (!request.program.empty() || name.find('/') != std::string::npos) {
    return name;
  }
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    end = end == std::string::npos ? folders.size() : end;
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    start = end + 1;
    std::string file = folder;
    file += '/';
    file += name;
    if (::access(file.c_str(), X_OK) == 0) {
      return file;
    }
  }
  return {};
}

// In the child, between fork and exec: only calls that are safe there.
// input is the read end of the pipe for its stdin; -1 for an empty stdin.
[[noreturn]] void BecomeProgram(const RunRequest& request, const char* file, char* const* argv,
                                char* const* envp, int input, int output, int report,
                                pid_t parent) {
  if (request.contained) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
      ::_exit(127);  // the loader is already gone
    }
  }
  const int in = input >= 0 ? input : ::open("/dev/null", O_RDONLY);
  if (in < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
      ::dup2(output, STDERR_FILENO) < 0 ||
      (!request.workingDirectory.empty() && ::chdir(request.workingDirectory.c_str()) != 0)) {
    const int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
  }
  ::execve(file, argv, envp);
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

// Starts the program with its stdin on input (-1 for none) and its output
// on the pipe's write end; 0 or errno.
int Spawn(const RunRequest& request, int input, int output, pid_t& pid) {
  const std::string file = ProgramFile(request);
  if (file.empty()) {
    return ENOENT;
  }
  std::vector<std::string> args = request.argv;
  std::vector<std::string> environment = request.extraEnv;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  const std::vector<char*> argPointers = Pointers(args);
  const std::vector<char*> envPointers = Pointers(environment);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return errno;
  }
  const pid_t parent = ::getpid();
  pid = ::fork();
  if (pid == 0) {
    BecomeProgram(request, file.c_str(), argPointers.data(), envPointers.data(), input, output,
                  report[1], parent);
  }
  const int forkError = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return forkError;
  }
  if (request.contained) {
    ::setpgid(pid, pid);  // as the child does, whichever comes first
  }
  int error = 0;
  while (::read(report[0], &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (error != 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  return error;
}

// How long to wait for output before the deadline is looked at again.
int PollWait(Clock::time_point due, Clock::time_point now) {
  if (due <= now) {
    return 0;
  }
  if (due == Clock::time_point::max()) {
    return static_cast<int>(kLookAgain.count());
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
  return static_cast<int>(std::clamp<long long>(left.count(), 0, kLookAgain.count()));
}

// The started program, to its end: ended and waited for (within a bound)
// however the run ends, an exception included.
class Child {
 public:
  Child(pid_t pid, bool contained) : pid_(pid), contained_(contained) {}
  ~Child() {
    if (!reaped_ && !done_) {
      Kill();
      WaitAtMost(kEndWithin);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Ends it, and with it all in its group.
  void Kill() const { ::kill(contained_ ? -pid_ : pid_, SIGKILL); }
  // Whether it has ended; once it has, whatever it left in its group is ended.
  bool Ended() {
    if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) {
      reaped_ = true;
      if (contained_) {
        ::kill(-pid_, SIGKILL);
      }
    }
    return reaped_;
  }
  void WaitAtMost(Clock::duration bound) {
    const Clock::time_point until = Clock::now() + bound;
    while (!Ended() && Clock::now() < until) {
      ::poll(nullptr, 0, 10);
    }
  }
  // The run is over: the bounded waits are done.
  void Done() { done_ = true; }
  int ExitStatus() const {
    if (!reaped_) {
      return 128 + SIGKILL;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

 private:
  pid_t pid_;
  bool contained_;
  bool reaped_ = false;
  bool done_ = false;
  int status_ = 0;
};

// One end of a pipe, closed once, at the latest when it goes.
class PipeEnd {
 public:
  explicit PipeEnd(int fd) : fd_(fd) {}
  ~PipeEnd() { Close(); }
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;
  int fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_;
};

// A write to a pipe that raises no SIGPIPE, which would end this program
// when the program on the other end has closed it: the signal is blocked
// for the write, and taken back if the write raised it.
ssize_t WriteWithoutSigpipe(int fd, const char* bytes, std::size_t size) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  const ssize_t wrote = ::write(fd, bytes, size);
  const int error = errno;
  if (wrote < 0 && error == EPIPE && !wasPending) {
    const timespec noWait{};
    while (::sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return wrote;
}

// The program's stdin: the write end of its pipe, never waited on, and what
// is left to give it.
class Feed {
 public:
  Feed(int fd, std::string_view bytes) : end_(fd), left_(bytes) {}

  // For poll: the pipe while there is something to give it; fd -1, which
  // poll passes over, once there is not.
  pollfd Watch() const { return {end_.fd(), POLLOUT, 0}; }
  // Gives what the pipe takes now; the pipe is closed, and the program
  // sees its stdin end, once all is given or it has closed its end.
  void Give() {
    while (end_.fd() >= 0) {
      const ssize_t wrote = WriteWithoutSigpipe(end_.fd(), left_.data(), left_.size());
      if (wrote < 0 && errno == EINTR) {
        continue;
      }
      if (wrote < 0 && errno == EAGAIN) {
        return;
      }
      left_.remove_prefix(wrote > 0 ? static_cast<std::size_t>(wrote) : left_.size());
      if (left_.empty()) {
        Close();
      }
    }
  }
  void Close() { end_.Close(); }

 private:
  PipeEnd end_;
  std::string_view left_;
};

}  // namespace

CapturedRun RunCaptured(const RunRequest& request,
                        const std::function<void(std::string_view)>& onOutput,
                        const Deadline& deadline) {
  int inputFds[2] = {-1, -1};
  if (!request.input.empty() && ::pipe2(inputFds, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::system_category(), "pipe2");
  }
  PipeEnd stdinEnd(inputFds[0]);
  Feed feed(inputFds[1], request.input);
  if (inputFds[1] >= 0 && ::fcntl(inputFds[1], F_SETFL, O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::system_category(), "fcntl");
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::system_category(), "pipe2");
  }
  const PipeEnd readEnd(pipeFds[0]);
  pid_t pid = -1;
  CapturedRun run;
  const int error = Spawn(request, stdinEnd.fd(), pipeFds[1], pid);
  ::close(pipeFds[1]);
  stdinEnd.Close();  // the program's own copy is the pipe's only reader
  if (error != 0) {
    run.notFound = error == ENOENT;
    run.startError = std::system_category().message(error);
    return run;
  }
  run.started = true;
  Child child(pid, request.contained);

  char chunk[512];
  bool writersGone = false;
  Clock::time_point stoppedAt{};
  for (;;) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point due = deadline ? deadline() : Clock::time_point::max();
    if (!run.stopped && due <= now) {
      child.Kill();
      run.stopped = true;
      stoppedAt = now;
    }
    const bool ended = child.Ended();
    if ((ended && writersGone) || (run.stopped && now - stoppedAt > kEndWithin)) {
      break;
    }
    if (ended || run.stopped) {
      feed.Close();  // nobody is left to read the rest
    }
    // Once it has ended, only what is already in the pipe is read: anything
    // it left behind may hold the pipe open.
    int wait = PollWait(due, now);
    if (ended) {
      wait = 0;
    } else if (writersGone) {
      wait = 1;  // its end is near: the pipe's last writer is gone
    } else if (run.stopped) {
      wait = static_cast<int>(kLookAgain.count());
    }
    // poll passes over an fd of -1: the output once its writers are gone.
    pollfd watch[] = {{writersGone ? -1 : readEnd.fd(), POLLIN, 0}, feed.Watch()};
    const int ready = ::poll(watch, 2, wait);
    if (ready < 0 && errno != EINTR) {
      break;
    }
    if (ready > 0 && watch[1].revents != 0) {
      feed.Give();
    }
    if (ready < 0 || writersGone) {
      continue;
    }
    if (watch[0].revents == 0) {
      writersGone = ended;
      continue;
    }
    const ssize_t got = ::read(readEnd.fd(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      writersGone = true;
      continue;
    }
    const std::string_view piece(chunk, static_cast<std::size_t>(got));
    run.output += piece;
    if (onOutput) {
      onOutput(piece);
    }
  }
  child.Done();
  run.exitStatus = child.ExitStatus();
  return run;
}

}  // namespace brenvale::upload
