#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace brenvale::testing {

// The output of a shell command, its last line breaks removed, and its exit
// status.
struct ShellResult {
  std::string output;
  int status;
};
ShellResult Shell(const std::string& command);

// A program the test starts and, unless it ended, kills when done.
class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit status, or -1 if the program still runs when the wait is over.
  int Exit(std::chrono::milliseconds wait);

 private:
  pid_t pid_ = -1;
};

}  // namespace brenvale::testing
