#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvale::upload {

struct CapturedRun {
  int spawnError = 0;   // why the program did not start; 0 when it did
  int exitStatus = -1;  // 128 + the signal when a signal ended it
  std::string output;   // what it wrote on stdout and stderr, in order
};

// Runs argv[0], looked up on PATH, without a shell, with stdin from
// /dev/null and the "NAME=value" entries of extraEnv ahead of this
// program's environment, to its end; each piece of its output goes to
// onOutput as it comes.
CapturedRun RunCaptured(const std::vector<std::string>& argv,
                        const std::vector<std::string>& extraEnv = {},
                        const std::function<void(std::string_view)>& onOutput = {});

}  // namespace brenvale::upload
