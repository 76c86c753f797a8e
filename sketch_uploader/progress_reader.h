#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace brenvale::upload {

// avrdude's steps, as its progress bars name them.
enum class UploadStep { kReading, kWriting, kVerifying };

struct UploadProgress {
  UploadStep step;
  unsigned percent;     // 0 to 100
  bool done;            // the bar is full
  std::string seconds;  // once done, what the step took: "0,23 s"; may be empty
};

// "Scrittura dello sketch", "Verifica", "Lettura".
std::string StepName(UploadStep step);

// Reads avrdude's output ("Writing | ####... | 100% 0.23s") as it comes, and
// tells each advance of a bar.
class ProgressReader {
 public:
  explicit ProgressReader(std::function<void(const UploadProgress&)> onProgress)
      : onProgress_(std::move(onProgress)) {}
  void Feed(std::string_view output);
  // Whether avrdude has heard the board: it has begun a bar, or said that
  // the device is ready, or given its signature.
  bool HeardTheBoard() const { return heard_; }
  // Whether the verify's bar has come to its end.
  bool Verified() const { return verified_; }
  // Whether the write's bar began and never came to its end: the flash
  // holds part of the sketch.
  bool WriteCutShort() const { return wrote_ && !wroteWhole_; }

 private:
  void Tell(bool done);

  std::function<void(const UploadProgress&)> onProgress_;
  std::string line_;  // avrdude's current line
  bool inBar_ = false;
  UploadStep step_ = UploadStep::kReading;
  bool wrote_ = false;
  bool wroteWhole_ = false;
  bool heard_ = false;
  bool verified_ = false;
  unsigned marks_ = 0;  // of the bar's 50
};

}  // namespace brenvale::upload
