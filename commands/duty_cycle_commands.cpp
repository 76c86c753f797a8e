#include "duty_cycle_commands.h"

#include "messages.h"
#include "validate_duty_text.h"

namespace brenvale {

std::int16_t ReadDutyCycle(const std::u16string& digits) {
  constexpr int kAboveRange = 256;
  int value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') {
      return -1;
    }
    value = value * 10 + (c - u'0');
    if (value >= kAboveRange) {
      return kAboveRange;
    }
  }
  return static_cast<std::int16_t>(value);
}

DutyCycleCommands::DutyCycleCommands(CommandState& state, const TextSource& text1,
                                     SerialOutput& mscomm1, MessageSink& messages)
    : state_(state), text1_(text1), mscomm1_(mscomm1), messages_(messages) {}

void DutyCycleCommands::SendDutyCycle() {
  state_.DutyText = text1_.Text();
  state_.EmptyTextMessage = kEmptyTextMessage;
  state_.BadTextMessage = kBadTextMessage;
  ValidateDutyText(state_, state_.DutyText, messages_);
  if (state_.InputError == 1) {
    return;
  }

  const std::int16_t n = ReadDutyCycle(state_.DutyText);
  if (n > 255 || n < 0) {
    state_.RangeMessage = kRangeMessage;
    messages_.ShowMessage(state_.RangeMessage);
    return;
  }

  // Nothing runs between the copy above and this loop, so DutyText is still
  // exactly what the text box holds.
  const std::int16_t last = state_.TextLength;
  for (state_.CharIndex = 1; state_.CharIndex <= last; ++state_.CharIndex) {
    state_.CurrentChar = state_.DutyText.substr(static_cast<std::size_t>(state_.CharIndex - 1), 1);
    mscomm1_.SetOutput(state_.CurrentChar);
  }
}

void DutyCycleCommands::ResetDutyCycle() {
  state_.CurrentChar = u"0";
  mscomm1_.SetOutput(state_.CurrentChar);
}

}  // namespace brenvale
