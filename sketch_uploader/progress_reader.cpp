#include "progress_reader.h"

namespace brenvale::upload {
namespace {

constexpr unsigned kBarMarks = 50;

// "0.23s" at the end of a finished bar, as "0,23 s".
std::string Seconds(const std::string& line) {
  const std::size_t end = line.rfind('s');
  const std::size_t start = line.rfind(' ', end);
  if (end == std::string::npos || start == std::string::npos || end <= start + 1) {
    return {};
  }
  std::string seconds = line.substr(start + 1, end - start - 1);
  if (seconds.find_first_not_of("0123456789.") != std::string::npos) {
    return {};
  }
  if (const std::size_t dot = seconds.find('.'); dot != std::string::npos) {
    seconds[dot] = ',';
  }
  return seconds + " s";
}

}  // namespace

std::string StepName(UploadStep step) {
  switch (step) {
    case UploadStep::kWriting:
      return "Scrittura dello sketch";
    case UploadStep::kVerifying:
      return "Verifica";
    case UploadStep::kReading:
      break;
  }
  return "Lettura";
}

void ProgressReader::Feed(std::string_view output) {
  for (const char c : output) {
    if (c == '\n' || c == '\r') {
      if (inBar_ && line_.find("100%") != std::string::npos) {
        marks_ = kBarMarks;
        verified_ = verified_ || step_ == UploadStep::kVerifying;
        wroteWhole_ = wroteWhole_ || step_ == UploadStep::kWriting;
        Tell(true);
        inBar_ = false;
      }
      if (line_.find("device initialized") != std::string::npos ||
          line_.find("device signature = ") != std::string::npos) {
        heard_ = true;
      }
      line_.clear();
      continue;
    }
    line_ += c;
    if (!inBar_) {
      if (line_ == "Writing | ") {
        step_ = UploadStep::kWriting;
        wrote_ = true;
        inBar_ = true;
      } else if (line_ == "Reading | ") {
        step_ = wrote_ ? UploadStep::kVerifying : UploadStep::kReading;
        inBar_ = true;
      }
      if (inBar_) {
        heard_ = true;
        marks_ = 0;
        Tell(false);
      }
    } else if (c == '#' && marks_ < kBarMarks) {
      ++marks_;
      Tell(false);
    }
  }
}

void ProgressReader::Tell(bool done) {
  if (onProgress_) {
    onProgress_({.step = step_,
                 .percent = marks_ * 100 / kBarMarks,
                 .done = done,
                 .seconds = done ? Seconds(line_) : std::string()});
  }
}

}  // namespace brenvale::upload
