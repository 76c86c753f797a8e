#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvale::upload {

struct AvrdudeRun {
  bool notInstalled = false;
  int exitStatus = -1;  // 128 + the signal when a signal ended it
  std::string output;   // what it wrote on stdout and stderr, in order
};

// Runs avrdude with these arguments, without a shell, and hands each piece
// of its output to onOutput as it comes.
AvrdudeRun RunAvrdude(const std::vector<std::string>& args,
                      const std::function<void(std::string_view)>& onOutput);

}  // namespace brenvale::upload
