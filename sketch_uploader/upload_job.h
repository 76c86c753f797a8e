#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "board_search.h"
#include "install_paths.h"
#include "loader_options.h"
#include "progress_reader.h"

// One upload of the dimmer sketch, as the command and the window both make
// it: the plan (the files, the board, its port checked), then avrdude.
namespace brenvale::upload {

struct UploadPlan {
  BoardPort board;
  LoaderFiles files;
  unsigned baud = 115200;
  unsigned attempts = 3;
};

// Every wait is bounded: avrdude must hear the board within the first
// limit (on Windows each of its attempts takes some 11 s), and once it has,
// it may not stay silent longer than the second.
inline constexpr std::chrono::seconds kBoardAnswersWithin{20};
inline constexpr std::chrono::seconds kSilentAtMost{15};

// Finds the files and the board, and checks that the board's port can be
// had. Throws UploadFailure.
UploadPlan PlanUpload(const LoaderOptions& options);

// "Carico lo sketch dimmer sulla scheda su COM4, a 115200 baud..."
std::string StartLine(const UploadPlan& plan);

// Puts the sketch on the board and verifies it; what to tell the user once
// it is done. Throws UploadFailure. A stop that becomes true ends avrdude.
std::string RunUpload(const UploadPlan& plan,
                      const std::function<void(const UploadProgress&)>& onProgress,
                      const std::atomic<bool>* stop = nullptr);

}  // namespace brenvale::upload
