#pragma once

#include <string>
#include <string_view>

// UTF-8, as the program's own texts are, to and from the UTF-16 of the
// Windows API.
namespace brenvale {

std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8Text(std::string_view utf8);

}  // namespace brenvale
