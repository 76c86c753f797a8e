#pragma once

#include <string>
#include <string_view>

namespace brenvale {

// "COM4" for port 4.
inline std::string PortName(int port) { return "COM" + std::to_string(port); }

namespace port_name_detail {

template <typename Char>
unsigned ComPortNumber(std::basic_string_view<Char> name) {
  constexpr std::string_view kCom = "com";
  if (name.size() < 4 || name.size() > 6 || name[3] == Char('0')) {
    return 0;
  }
  for (std::size_t at = 0; at < kCom.size(); ++at) {
    // A letter's two cases differ in that bit alone, and no other character
    // gives a lower-case letter with it.
    if ((name[at] | Char(0x20)) != Char(kCom[at])) {
      return 0;
    }
  }
  unsigned number = 0;
  for (const Char c : name.substr(3)) {
    if (c < Char('0') || c > Char('9')) {
      return 0;
    }
    number = number * 10 + static_cast<unsigned>(c - Char('0'));
  }
  return number <= 255 ? number : 0;
}

}  // namespace port_name_detail

// The number of a serial port named as Windows names it, "COM1" to "COM255"
// (the ports that the serial component opens), "com" in either case and the
// number without leading zeros; 0 for any other name.
inline unsigned ComPortNumber(std::string_view name) {
  return port_name_detail::ComPortNumber(name);
}
inline unsigned ComPortNumber(std::wstring_view name) {
  return port_name_detail::ComPortNumber(name);
}

}  // namespace brenvale
