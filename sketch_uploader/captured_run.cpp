#include "captured_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace brenvale::upload {
namespace {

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

}  // namespace

CapturedRun RunCaptured(const std::vector<std::string>& argv,
                        const std::vector<std::string>& extraEnv,
                        const std::function<void(std::string_view)>& onOutput) {
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = extraEnv;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  const std::vector<char*> argPointers = Pointers(args);
  const std::vector<char*> envPointers = Pointers(environment);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::system_category(), "pipe2");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  pid_t pid = -1;
  CapturedRun run;
  run.spawnError = ::posix_spawnp(&pid, argPointers[0], &actions, nullptr, argPointers.data(),
                                  envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (run.spawnError != 0) {
    ::close(pipeFds[0]);
    return run;
  }

  char chunk[512];
  for (;;) {
    const ssize_t got = ::read(pipeFds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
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
