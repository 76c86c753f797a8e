#pragma once

#include <stdexcept>
#include <string>

namespace brenvale::upload {

// Why the sketch could not be uploaded: what() is the whole Italian report
// for the user, with what to do about it.
class UploadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brenvale::upload
