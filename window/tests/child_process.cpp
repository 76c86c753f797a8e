/*
 * Runs other programs for the tests: Shell waits for a command and collects its standard output,
 * while ChildProcess lets a program run beside the test. pid_ is positive only while a child is
 * still to be reaped, which the destructor relies on.
 */
#include "child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace brenvale::testing {

ShellResult Shell(const std::string& command) {
  ShellResult result{"", -1};
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
      result.output.append(chunk, got);
    }
    // Reached only after end of file, so the command cannot block on a full pipe while it is
    // waited for.
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  while (!result.output.empty() && result.output.back() == '\n') {
    result.output.pop_back();
  }
  return result;
}

ChildProcess::ChildProcess(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (auto& arg : argv) {
    pointers.push_back(arg.data());
  }
  // posix_spawnp finds the end of the arguments by this null; the other pointers lead into argv's
  // strings, which outlive the call.
  pointers.push_back(nullptr);
  if (::posix_spawnp(&pid_, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) {
    pid_ = -1;
  }
}

// Asked to end first, as a session's end does, so that it leaves no lock
// behind; killed if it has not ended within 5 s.
ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    if (Exit(std::chrono::seconds(5)) == -1) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
}

int ChildProcess::Exit(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once reaped, the number may pass to another process, so it is forgotten before anyone can
      // signal it. A later Exit returns -1 at once.
      pid_ = -1;
      // As shells report it: a child ended by SIGTERM, 15, gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

}  // namespace brenvale::testing
