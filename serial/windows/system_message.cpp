#include "system_message.h"

#include "utf8_text.h"

namespace brenvale {

std::wstring SystemMessageIn(DWORD error, LANGID language) {
  wchar_t* text = nullptr;
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = size > 0 && text != nullptr ? std::wstring(text, size) : std::wstring();
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message;
}

std::string SystemMessage(DWORD error, LANGID language) {
  std::wstring message = SystemMessageIn(error, language);
  if (message.empty()) {
    message = SystemMessageIn(error, 0);
  }
  const std::string code = "codice " + std::to_string(error);
  return message.empty() ? code : Utf8FromWide(message) + " (" + code + ")";
}

}  // namespace brenvale
