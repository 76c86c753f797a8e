#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board_search.h"
#include "install_paths.h"
#include "loader_options.h"
#include "port_lock.h"
#include "progress_reader.h"

// One upload of the dimmer sketch, as the command and the window both make
// it: the plan (the files, the board, its port checked), then avrdude.
namespace brenvale::upload {

struct UploadPlan {
  BoardPort board;
  LoaderFiles files;
  unsigned baud = 115200;
  unsigned attempts = kDefaultAttempts;
  // Whether a board that does not answer at baud is tried at the old
  // bootloader's kOldBootloaderBaud: unless the user chose the speed.
  bool tryOldSpeed = false;
  // dimmer.hex's bytes as they were checked: avrdude reads them, and no
  // file, on its stdin, so that what is written and verified is what was
  // checked, whatever becomes of the file meanwhile.
  std::string sketch;
  std::shared_ptr<const PortLock> lock = nullptr;  // held through avrdude's run
};

// Every wait is bounded, whatever avrdude does: it must hear the board
// within BoardAnswersWithin, time for each of its attempts to run to its
// end. Once it has, the upload must move on (a page written or read back)
// at least every kStillAtMost: a healthy board turns a page in some 30 ms
// even at 57600 baud, and avrdude's own "not responding" lines are no
// progress. And writing and verifying together may take no longer than
// TransferBound of the sketch at that speed.
std::chrono::milliseconds BoardAnswersWithin(unsigned attempts);
// The speed of the bootloader of the Nano and the Duemilanove before 2018.
inline constexpr unsigned kOldBootloaderBaud = 57600;
inline constexpr std::chrono::seconds kStillAtMost{5};
std::chrono::milliseconds TransferBound(std::uintmax_t sketchFileBytes, unsigned baud);

// Finds the files and the board, locks the board's port and checks that it
// can be had. Throws UploadFailure.
UploadPlan PlanUpload(const LoaderOptions& options);

// "Carico lo sketch dimmer sulla scheda collegata a COM4, a 115200 baud..."
std::string StartLine(const UploadPlan& plan);

// What to tell the user once the sketch is on the board: that it is done,
// on one line, then what is worth knowing (the speed that worked, how the
// board becomes COM4), one line each; "" for nothing more.
struct UploadDone {
  std::string summary;
  std::string notes;
};

// Puts the sketch on the board and verifies it, at the old bootloader's
// speed if the board does not answer at the plan's. Throws UploadFailure. A
// stop that becomes true ends avrdude.
UploadDone RunUpload(const UploadPlan& plan,
                     const std::function<void(const UploadProgress&)>& onProgress,
                     const std::atomic<bool>* stop = nullptr);

}  // namespace brenvale::upload
