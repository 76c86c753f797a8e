#include "upload_progress.h"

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
  if (const std::size_t dot = seconds.find('.'); dot != std::string::npos) {
    seconds[dot] = ',';
  }
  return seconds + " s";
}

}  // namespace

void UploadProgress::Feed(std::string_view output) {
  for (const char c : output) {
    if (c == '\n' || c == '\r') {
      if (!step_.empty() && line_.find("100%") != std::string::npos) {
        marks_ = kBarMarks;
        Show(true);
        step_.clear();
      }
      line_.clear();
      continue;
    }
    line_ += c;
    if (step_.empty()) {
      if (line_ == "Writing | ") {
        step_ = "Scrittura dello sketch";
        wrote_ = true;
      } else if (line_ == "Reading | ") {
        step_ = wrote_ ? "Verifica" : "Lettura";
      }
      if (!step_.empty()) {
        marks_ = 0;
        Show(false);
      }
    } else if (c == '#' && marks_ < kBarMarks) {
      ++marks_;
      Show(false);
    }
  }
}

void UploadProgress::Show(bool done) {
  const unsigned percent = marks_ * 100 / kBarMarks;
  if (terminal_) {
    std::fprintf(out_, "\r%s: %3u %%", step_.c_str(), percent);
  } else if (!done) {
    return;
  } else {
    std::fprintf(out_, "%s: %u %%", step_.c_str(), percent);
  }
  if (done) {
    const std::string seconds = Seconds(line_);
    if (seconds.empty()) {
      std::fputs("\n", out_);
    } else {
      std::fprintf(out_, " (%s)\n", seconds.c_str());
    }
  }
  std::fflush(out_);
}

}  // namespace brenvale::upload
