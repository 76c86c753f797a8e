#pragma once

#include <cstdint>
#include <string>

namespace brenvale {

// The record that the window's commands share for the whole run. Strings are
// UTF-16, character positions count from 1.
struct CommandState {
  std::u16string DutyText;
  std::u16string CurrentChar;
  std::u16string EmptyTextMessage;
  std::u16string BadTextMessage;
  std::u16string RangeMessage;
  std::int16_t InputError = 0;
  std::int16_t CharIndex = 0;
  std::int16_t TextLength = 0;
};

// The longest entry the 16-bit counters can walk: the loops leave CharIndex one
// past the last character, so this is one short of INT16_MAX. A longer entry
// is refused whole.
inline constexpr std::int16_t kDutyTextMaxLength = INT16_MAX - 1;

}  // namespace brenvale
