#pragma once

#include <cstdint>
#include <string>

#include "command_state.h"
#include "form_services.h"

namespace brenvale {

// The value of a text of decimal digits, read as N. Any value above 255 reads
// as 256, so that no run of digits can overflow; a text that is not all
// digits reads as -1.
std::int16_t ReadDutyCycle(const std::u16string& digits);

// The send and reset commands over the shared state and the window's parts.
class DutyCycleCommands {
 public:
  DutyCycleCommands(CommandState& state, const TextSource& text1, SerialOutput& mscomm1,
                    MessageSink& messages);

  // Checks the text box's entry and writes its digits, one character a write.
  void SendDutyCycle();
  // Writes the single character "0".
  void ResetDutyCycle();

 private:
  CommandState& state_;
  const TextSource& text1_;
  SerialOutput& mscomm1_;
  MessageSink& messages_;
};

}  // namespace brenvale
