#include "avrdude_run.h"

#include <cerrno>
#include <system_error>

#include "captured_run.h"

namespace brenvale::upload {

AvrdudeRun RunAvrdude(const std::vector<std::string>& args,
                      const std::function<void(std::string_view)>& onOutput) {
  std::vector<std::string> argv{"avrdude"};
  argv.insert(argv.end(), args.begin(), args.end());
  CapturedRun run = RunCaptured(argv, {}, onOutput);
  if (run.spawnError != 0 && run.spawnError != ENOENT) {
    throw std::system_error(run.spawnError, std::system_category(), "avrdude");
  }
  return {.notInstalled = run.spawnError == ENOENT,
          .exitStatus = run.exitStatus,
          .output = std::move(run.output)};
}

}  // namespace brenvale::upload
