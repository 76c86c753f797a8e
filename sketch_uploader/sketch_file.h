#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The sketch file, dimmer.hex, as the loader takes it: whole, every record
// sound, and the very file that the build made, before the board is touched.
namespace brenvale::upload {

// What the build recorded of the dimmer.hex it made; a size of 0 where the
// build made none (the file's records are then all that is checked).
struct SketchRecord {
  std::uintmax_t size;
  std::string_view sha256;  // lowercase hex
};
const SketchRecord& BuiltSketchRecord();

// What is wrong with the Intel HEX text, in Italian ("manca il record di
// fine"); "" when every record is sound and it ends with its end record.
std::string HexTextProblem(std::string_view text);

// What is wrong with the file's bytes against the record; "" when none.
std::string SketchProblem(std::string_view bytes, const SketchRecord& record);

// Reads the file (a UTF-8 path) whole and checks it; its bytes, the very
// ones to put on the board, which is never given the file itself. A file
// larger than the recorded size is refused unread. Throws UploadFailure,
// with what to do, when it is missing, unreadable or damaged.
std::string CheckSketchFile(const std::string& path);

}  // namespace brenvale::upload
