#pragma once

#include <string>
#include <vector>

namespace brenvale::upload {

// The command line that hands a program these arguments (UTF-8) as they
// are: quoted by the rules that the C runtime and CommandLineToArgvW read
// back. argv[0], the program's name, is only put in quotes.
std::wstring QuotedCommandLine(const std::vector<std::string>& argv);

}  // namespace brenvale::upload
