/*
 * Turns the text of an Intel HEX file into one contiguous block of bytes. Each line is decoded and
 * checked on its own, its data bytes go into a sparse map under their absolute address, and once
 * the input ends the map is flattened from its lowest to its highest address.
 */
#include "intel_hex.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace uno {
namespace {

std::vector<std::uint8_t> DecodeRecord(const std::string& line, const std::string& where) {
  // A colon followed by byte pairs has an odd length; the shortest record, :00000001FF, has 11
  // characters.
  if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0) {
    throw std::runtime_error(where + ": not an Intel HEX record");
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t sum = 0;
  for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
    const auto byte = static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16));
    bytes.push_back(byte);
    sum = static_cast<std::uint8_t>(sum + byte);
  }
  // The checksum byte brings the sum to 0 modulo 256: in :00000001FF, 01 + FF wraps to 0. The 5
  // covers length, two address bytes, type and checksum.
  if (sum != 0 || bytes.size() != bytes[0] + 5U) {
    throw std::runtime_error(where + ": bad length or checksum");
  }
  return bytes;
}

}  // namespace

FlashImage ReadIntelHex(const std::string& path) {
  std::ifstream file(path);
  if (!file) {
    throw std::runtime_error("cannot read " + path);
  }
  std::map<std::uint32_t, std::uint8_t> memory;
  std::uint32_t base = 0;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty()) {
      continue;
    }
    const auto record = DecodeRecord(line, path + ":" + std::to_string(number));
    const auto word = [&](std::size_t at) -> std::uint32_t {
      return (std::uint32_t{record[at]} << 8U) | record[at + 1];
    };
    const std::uint32_t offset = word(1);
    const std::uint8_t* data = record.data() + 4;
    switch (record[3]) {
      case 0x00:
        for (std::uint32_t i = 0; i < record[0]; ++i) {
          memory[base + offset + i] = data[i];
        }
        break;
      case 0x01:
        line.clear();
        break;
      case 0x02:
        base = word(4) << 4U;
        break;
      case 0x04:
        base = word(4) << 16U;
        break;
      default:
        break;  // start addresses
    }
    // The break in the switch leaves only the switch, so the end record is tested again to leave
    // the loop.
    if (record[3] == 0x01) {
      break;
    }
  }
  FlashImage image;
  if (memory.empty()) {
    return image;
  }
  image.start = memory.begin()->first;
  // Gaps between records read as 0xFF, like erased flash.
  image.bytes.assign(memory.rbegin()->first - image.start + 1, 0xFF);
  for (const auto& [address, byte] : memory) {
    image.bytes[address - image.start] = byte;
  }
  return image;
}

}  // namespace uno
