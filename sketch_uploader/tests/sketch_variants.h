#pragma once

#include <cstdio>
#include <string>

namespace brenvale::testing {

// The Intel HEX text with the last data byte of its first record changed
// and that record's checksum made right again: a sound file, but of
// another sketch. (In an AVR sketch that byte is part of the jump of an
// interrupt that the sketch does not use: the other sketch runs too.)
inline std::string WithOneByteChanged(std::string hex) {
  const std::size_t end = hex.find_first_of("\r\n");
  if (hex.size() < 13 || hex[0] != ':' || end == std::string::npos || end < 13) {
    return {};
  }
  const auto byteAt = [&hex](std::size_t at) {
    return static_cast<unsigned>(std::stoul(hex.substr(at, 2), nullptr, 16));
  };
  const auto put = [&hex](std::size_t at, unsigned byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", byte & 0xFFU);
    hex.replace(at, 2, digits);
  };
  // ":LLAAAATT", the data, and the checksum's two digits at the line's end.
  put(end - 4, byteAt(end - 4) ^ 0x01U);
  unsigned sum = 0;
  for (std::size_t at = 1; at + 2 < end; at += 2) {
    sum += byteAt(at);
  }
  put(end - 2, 0x100U - (sum & 0xFFU));
  return hex;
}

}  // namespace brenvale::testing
