#pragma once

#include <exception>
#include <string>

namespace brenvale {

// The caption of every message box of the program.
inline constexpr char16_t kAppTitle[] = u"Brenvale";

// What the user reads when an error ends the program; error is what went
// wrong, already worded for the user.
std::string ErrorReportText(const std::exception& error);

}  // namespace brenvale
