#pragma once

#include <string>

#include "command_state.h"
#include "form_services.h"

namespace brenvale {

// Accepts a non-empty text of the digits 0 to 9 only. The verdict goes into
// state.InputError; an accepted text leaves its length in state.TextLength.
// The messages shown are the ones the caller stored in the state beforehand.
void ValidateDutyText(CommandState& state, const std::u16string& text, MessageSink& messages);

}  // namespace brenvale
