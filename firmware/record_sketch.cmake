# Writes the size and SHA-256 of the built dimmer.hex as C++, so that the
# loader flashes only the very file that this build made.
#   cmake -DHEX=dimmer.hex -DOUT=dimmer_record.cpp -P record_sketch.cmake
file(SIZE "${HEX}" size)
file(SHA256 "${HEX}" sha256)
file(WRITE "${OUT}" "// Made by the build from the dimmer.hex it made.
#include \"sketch_file.h\"

namespace brenvale::upload {

const SketchRecord& BuiltSketchRecord() {
  static const SketchRecord record{${size}, \"${sha256}\"};
  return record;
}

}  // namespace brenvale::upload
")
