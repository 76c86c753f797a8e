#pragma once

#include <cstdint>
#include <string>

namespace uno {

// Boards whose bootloader answers wrongly, for the loader's reports: one
// with another chip's signature, one whose flash reads back wrong. It
// follows the STK500 commands that come down the line to know which reply
// each byte the bootloader sends belongs to, and changes those bytes.
class BootloaderFaults {
 public:
  // signature: three bytes, as "1e9406"; empty for the board's own.
  BootloaderFaults(const std::string& signature, bool corruptReads);

  // Bytes that come down the line to the bootloader.
  void Received(const std::string& bytes);
  // A byte the bootloader sends; what goes up the line instead.
  char Sent(char byte);
  // The board has been reset: no command is under way.
  void Reset();

 private:
  void Complete();

  bool hasSignature_ = false;
  std::uint8_t signature_[3] = {};
  bool corruptReads_ = false;
  // The command coming in: its code, the bytes of it so far, and how many
  // it has in all (0 while that is not yet known).
  std::uint8_t command_ = 0;
  std::string incoming_;
  std::size_t expected_ = 0;
  // The command whose reply goes out, and the reply's bytes so far.
  std::uint8_t answering_ = 0;
  std::size_t sent_ = 0;
};

}  // namespace uno
