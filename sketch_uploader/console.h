#pragma once

#include <string_view>

// The command's output and errors, as UTF-8 text: unix/console.cpp and
// windows/console.cpp, where a console takes UTF-16.
namespace brenvale::upload {

void PrintOutput(std::string_view text);
void PrintError(std::string_view text);
// Whether the output goes to a terminal, where a line may count up in place.
bool OutputIsTerminal();

}  // namespace brenvale::upload
