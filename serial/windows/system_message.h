#pragma once

#include <string>
#include <string_view>

#include "windows_api.h"

namespace brenvale {

// The language of the program's own words.
inline constexpr LANGID kItalian = MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN);

// The system's own words for an error code, as UTF-8: in the language asked
// for where Windows has it (Italian: an Italian Windows, or one with the
// Italian language pack), else in the system's language; "" where it has
// none.
std::string SystemWords(DWORD error, LANGID language = kItalian);

// The same words, then the code: "Accesso negato (codice 5)", or "codice 5"
// alone.
std::string SystemMessage(DWORD error, LANGID language = kItalian);

// UTF-8 as the Windows API takes it, and back.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view text);

// The words in that one language, or "" where the system has none in it;
// language 0 leaves the choice to the system.
std::wstring SystemMessageIn(DWORD error, LANGID language);

}  // namespace brenvale
