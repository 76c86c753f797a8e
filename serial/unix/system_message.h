#pragma once

#include <string>

namespace brenvale {

// The locale whose words the program's own are in.
inline constexpr char kItalian[] = "it_IT.UTF-8";

// The system's own words for an errno code: in the language of the locale
// asked for where the system has that locale (Italian: a system with it_IT
// among its locales), else in the language of the program's locale.
std::string SystemWords(int error, const char* language = kItalian);

}  // namespace brenvale
