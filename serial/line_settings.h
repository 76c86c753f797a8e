#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace brenvale {

// The framing of the line, as the settings string "9600,N,8,1" gives it.
struct LineSettings {
  enum class Parity { kNone, kEven, kOdd, kMark, kSpace };
  enum class StopBits { kOne, kOnePointFive, kTwo };

  int baud = 9600;
  Parity parity = Parity::kNone;
  int dataBits = 8;
  StopBits stopBits = StopBits::kOne;

  bool operator==(const LineSettings&) const = default;
};

// Parses "baud,parity,data,stop": a standard rate from 110 to 256000, a parity
// letter N, E, O, M or S (either case), 5 to 8 data bits, and 1, 1.5 or 2
// stop bits. Throws SerialError for anything else.
LineSettings ParseLineSettings(std::string_view text);

// How long the line takes to carry this many bytes, start and stop bits
// included.
std::chrono::microseconds WireTime(const LineSettings& settings, std::size_t bytes);

}  // namespace brenvale
