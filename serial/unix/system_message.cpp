#include "system_message.h"

#include <locale.h>
#include <string.h>

#include <system_error>

namespace brenvale {

// The C library translates its words by the locale's messages, and spells
// them in the locale's character set.
std::string SystemWords(int error, const char* language) {
  const locale_t words = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, language, nullptr);
  if (words == nullptr) {
    return std::system_category().message(error);
  }
  std::string text = ::strerror_l(error, words);
  ::freelocale(words);
  return text;
}

}  // namespace brenvale
