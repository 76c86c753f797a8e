// Feeds arbitrary entries to the send command and checks each outcome against
// an independent reading of what the entry should do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "duty_cycle_commands.h"
#include "messages.h"
#include "recording_services.h"

namespace {

using namespace brenvale;

// Most bytes become digits so that the range check is reached often; the rest
// bring in any UTF-16 code unit.
std::u16string EntryFrom(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i < size && text.size() < static_cast<std::size_t>(kDutyTextMaxLength);
       ++i) {
    if (data[i] < 200 || i + 2 >= size) {
      text.push_back(static_cast<char16_t>(u'0' + data[i] % 10));
    } else {
      text.push_back(static_cast<char16_t>(data[i + 1] << 8 | data[i + 2]));
      i += 2;
    }
  }
  return text;
}

bool AllAsciiDigits(const std::u16string& text) {
  for (const char16_t c : text) {
    if (c < 0x30 || c > 0x39) {
      return false;
    }
  }
  return true;
}

bool WorthAtMost255(const std::u16string& digits) {
  const std::size_t first = digits.find_first_not_of(u'0');
  if (first == std::u16string::npos) {
    return true;
  }
  const std::u16string significant = digits.substr(first);
  return significant.size() < 3 || (significant.size() == 3 && significant <= u"255");
}

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CommandState state;
  testing::FixedText text1;
  testing::RecordingOutput mscomm1;
  testing::RecordingMessages messages;
  DutyCycleCommands commands{state, text1, mscomm1, messages};

  text1.text = EntryFrom(data, size);
  commands.SendDutyCycle();

  const std::u16string& text = text1.text;
  const bool digits = !text.empty() && AllAsciiDigits(text);
  if (digits && WorthAtMost255(text)) {
    Check(messages.shown.empty());
    Check(mscomm1.writes.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      Check(mscomm1.writes[i] == text.substr(i, 1));
    }
  } else {
    Check(mscomm1.writes.empty());
    Check(messages.shown.size() == 1);
    const std::u16string expected = text.empty() ? kEmptyTextMessage
                                    : !digits    ? kBadTextMessage
                                                 : kRangeMessage;
    Check(messages.shown.front() == expected);
  }
  return 0;
}
