#include "line_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "serial_error.h"

namespace brenvale {
namespace {

constexpr std::array kStandardRates = {110,   300,   600,   1200,  2400,  4800,   9600,   14400,
                                       19200, 28800, 38400, 56000, 57600, 115200, 128000, 256000};

std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) {
      return fields;
    }
    start = comma + 1;
  }
}

bool ParseWhole(std::string_view field, int& value) {
  const char* begin = field.data();
  const char* end = begin + field.size();
  const auto result = std::from_chars(begin, end, value);
  return !field.empty() && result.ec == std::errc() && result.ptr == end;
}

bool ParseParity(std::string_view field, LineSettings::Parity& parity) {
  if (field.size() != 1) {
    return false;
  }
  switch (field[0]) {
    case 'N':
    case 'n':
      parity = LineSettings::Parity::kNone;
      return true;
    case 'E':
    case 'e':
      parity = LineSettings::Parity::kEven;
      return true;
    case 'O':
    case 'o':
      parity = LineSettings::Parity::kOdd;
      return true;
    case 'M':
    case 'm':
      parity = LineSettings::Parity::kMark;
      return true;
    case 'S':
    case 's':
      parity = LineSettings::Parity::kSpace;
      return true;
    default:
      return false;
  }
}

bool ParseStopBits(std::string_view field, LineSettings::StopBits& stopBits) {
  if (field == "1") {
    stopBits = LineSettings::StopBits::kOne;
  } else if (field == "1.5") {
    stopBits = LineSettings::StopBits::kOnePointFive;
  } else if (field == "2") {
    stopBits = LineSettings::StopBits::kTwo;
  } else {
    return false;
  }
  return true;
}

}  // namespace

LineSettings ParseLineSettings(std::string_view text) {
  const std::vector<std::string_view> fields = SplitFields(text);
  LineSettings settings;
  const bool valid = fields.size() == 4 && ParseWhole(fields[0], settings.baud) &&
                     std::find(kStandardRates.begin(), kStandardRates.end(), settings.baud) !=
                         kStandardRates.end() &&
                     ParseParity(fields[1], settings.parity) &&
                     ParseWhole(fields[2], settings.dataBits) && settings.dataBits >= 5 &&
                     settings.dataBits <= 8 && ParseStopBits(fields[3], settings.stopBits);
  if (!valid) {
    throw SerialError(SerialError::Kind::kInvalidSettings, "\"" + std::string(text) + "\"");
  }
  return settings;
}

std::chrono::microseconds WireTime(const LineSettings& settings, std::size_t bytes) {
  // Half bits, so that 1.5 stop bits count exactly.
  long long halfBits = 2LL * (1 + settings.dataBits);
  halfBits += settings.parity == LineSettings::Parity::kNone ? 0 : 2;
  halfBits += settings.stopBits == LineSettings::StopBits::kOne            ? 2
              : settings.stopBits == LineSettings::StopBits::kOnePointFive ? 3
                                                                           : 4;
  const long long totalHalfBits = halfBits * static_cast<long long>(bytes);
  return std::chrono::microseconds(totalHalfBits * 500'000 / settings.baud);
}

}  // namespace brenvale
