#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace brenvale::upload {

// Turns avrdude's progress bars ("Writing | ####... | 100% 0.23s") into an
// Italian progress line. On a terminal the line counts up in place;
// elsewhere each step gets one line once it is done.
class UploadProgress {
 public:
  UploadProgress(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
  void Feed(std::string_view output);

 private:
  void Show(bool done);

  std::FILE* out_;
  bool terminal_;
  std::string line_;  // avrdude's current line
  std::string step_;  // "Scrittura", "Verifica"; empty between bars
  bool wrote_ = false;
  unsigned marks_ = 0;  // of the bar's 50
};

}  // namespace brenvale::upload
