// A build that makes no dimmer.hex records none: the loader then checks
// only the records of the file it is given.
#include "sketch_file.h"

namespace brenvale::upload {

const SketchRecord& BuiltSketchRecord() {
  static const SketchRecord none{0, {}};
  return none;
}

}  // namespace brenvale::upload
