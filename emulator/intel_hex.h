#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace uno {

// The bytes of an Intel HEX file from its lowest address on, and that address.
struct FlashImage {
  std::uint32_t start = 0;
  std::vector<std::uint8_t> bytes;
};

// Reads data (00), end (01) and address (02, 04) records, and skips the
// start-address records (03, 05) that a flash image does not need. Throws
// std::runtime_error on a malformed file or a bad checksum.
FlashImage ReadIntelHex(const std::string& path);

}  // namespace uno
