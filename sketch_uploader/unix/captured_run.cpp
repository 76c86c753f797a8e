#include "captured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace brenvale::upload {
namespace {

// How often a run with a deadline looks at it again.
constexpr auto kLookAgain = std::chrono::milliseconds(50);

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

// Starts the program with its output on the pipe's write end; 0 or errno.
int Spawn(const RunRequest& request, int output, pid_t& pid) {
  std::vector<std::string> args = request.argv;
  std::vector<std::string> environment = request.extraEnv;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  const std::vector<char*> argPointers = Pointers(args);
  const std::vector<char*> envPointers = Pointers(environment);
  const std::string& program = request.program.empty() ? args.front() : request.program;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  if (!request.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str());
  }
  const int error = request.program.empty()
                        ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr,
                                         argPointers.data(), envPointers.data())
                        : ::posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                        argPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// How long to wait for output before the deadline is looked at again; -1
// for as long as it takes.
int PollWait(const Deadline& deadline) {
  if (!deadline) {
    return -1;
  }
  const Clock::time_point due = deadline();
  if (due == Clock::time_point::max()) {
    return static_cast<int>(kLookAgain.count());
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, kLookAgain.count()));
}

}  // namespace

CapturedRun RunCaptured(const RunRequest& request,
                        const std::function<void(std::string_view)>& onOutput,
                        const Deadline& deadline) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::system_category(), "pipe2");
  }
  pid_t pid = -1;
  CapturedRun run;
  const int error = Spawn(request, pipeFds[1], pid);
  ::close(pipeFds[1]);
  if (error != 0) {
    ::close(pipeFds[0]);
    run.notFound = error == ENOENT;
    run.startError = std::system_category().message(error);
    return run;
  }
  run.started = true;

  char chunk[512];
  for (;;) {
    if (!run.stopped && deadline && Clock::now() >= deadline()) {
      ::kill(pid, SIGKILL);
      run.stopped = true;
    }
    pollfd watch{pipeFds[0], POLLIN, 0};
    const int ready = ::poll(&watch, 1, run.stopped ? -1 : PollWait(deadline));
    if (ready < 0 && errno != EINTR) {
      break;
    }
    if (ready <= 0) {
      continue;
    }
    const ssize_t got = ::read(pipeFds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;  // every writer is gone
    }
    const std::string_view piece(chunk, static_cast<std::size_t>(got));
    run.output += piece;
    if (onOutput) {
      onOutput(piece);
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace brenvale::upload
