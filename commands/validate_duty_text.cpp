#include "validate_duty_text.h"

namespace brenvale {

void ValidateDutyText(CommandState& state, const std::u16string& text, MessageSink& messages) {
  state.InputError = 0;
  if (text.empty()) {
    messages.ShowMessage(state.EmptyTextMessage);
    state.InputError = 1;
    return;
  }
  // A longer text, as a paste may give the text box, cannot be counted with
  // the 16-bit counters: it is refused whole, never cut short into another
  // number.
  if (text.size() > static_cast<std::size_t>(kDutyTextMaxLength)) {
    messages.ShowMessage(state.BadTextMessage);
    state.InputError = 1;
    return;
  }

  state.InputError = 0;
  state.TextLength = static_cast<std::int16_t>(text.size());
  std::u16string badChars;
  const std::int16_t last = state.TextLength;
  for (state.CharIndex = 1; state.CharIndex <= last; ++state.CharIndex) {
    state.CurrentChar = text.substr(static_cast<std::size_t>(state.CharIndex - 1), 1);
    if (!(state.CurrentChar >= u"0" && state.CurrentChar <= u"9")) {
      badChars += state.CurrentChar;
    }
  }
  if (badChars.empty()) {
    return;
  }
  messages.ShowMessage(state.BadTextMessage);
  state.InputError = 1;
}

}  // namespace brenvale
