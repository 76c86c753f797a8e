#include "system_message.h"

#include <gtest/gtest.h>

namespace brenvale {
namespace {

// Wine's message tables are translated, Italian included, but hold no Maori.
const bool kWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
constexpr LANGID kMaori = MAKELANGID(LANG_MAORI, SUBLANG_DEFAULT);

TEST(SystemMessageTest, ComesInItalianWhereTheSystemHasIt) {
  if (SystemMessageIn(ERROR_FILE_NOT_FOUND, kItalian).empty()) {
    GTEST_SKIP() << "this Windows has no Italian messages";
  }
  if (kWine) {
    EXPECT_EQ(SystemWords(ERROR_FILE_NOT_FOUND), "File non trovato");
    EXPECT_EQ(SystemMessage(ERROR_FILE_NOT_FOUND), "File non trovato (codice 2)");
    EXPECT_EQ(SystemMessage(ERROR_ACCESS_DENIED), "Accesso negato (codice 5)");
  } else {
    EXPECT_EQ(SystemWords(ERROR_FILE_NOT_FOUND), "Impossibile trovare il file specificato");
    EXPECT_EQ(SystemMessage(ERROR_FILE_NOT_FOUND),
              "Impossibile trovare il file specificato (codice 2)");
  }
}

TEST(SystemMessageTest, FallsBackOnTheSystemsLanguageWhereTheOneAskedForIsMissing) {
  ASSERT_EQ(SystemMessageIn(ERROR_FILE_NOT_FOUND, kMaori), L"");
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
  const std::wstring system = SystemMessageIn(ERROR_FILE_NOT_FOUND, 0);
  ASSERT_FALSE(system.empty());
  if (kWine && GetUserDefaultUILanguage() == MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) {
    EXPECT_EQ(SystemMessage(ERROR_FILE_NOT_FOUND, kMaori), "File not found (codice 2)");
  }
  const std::string reported = SystemMessage(ERROR_FILE_NOT_FOUND, kMaori);
  EXPECT_EQ(reported.substr(reported.size() - 11), " (codice 2)") << reported;
  EXPECT_EQ(SystemWords(ERROR_FILE_NOT_FOUND, kMaori), Utf8FromWide(system));
}

TEST(SystemMessageTest, EndsWithoutTheSystemsFullStopAndLineBreak) {
  wchar_t raw[256] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 ERROR_ACCESS_DENIED, kItalian, raw, 256, nullptr);
  const std::wstring stripped = SystemMessageIn(ERROR_ACCESS_DENIED, kItalian);
  ASSERT_FALSE(stripped.empty());
  EXPECT_NE(std::wstring(raw), stripped) << "the system's text ends as it is";
  EXPECT_EQ(std::wstring(raw).rfind(stripped, 0), 0u);
  EXPECT_NE(stripped.back(), L'.');
  EXPECT_NE(stripped.back(), L'\n');
}

TEST(SystemMessageTest, ACodeWithoutWordsIsReportedByItsNumber) {
  EXPECT_EQ(SystemMessage(60000), "codice 60000");
  EXPECT_EQ(SystemMessage(60000, kMaori), "codice 60000");
  EXPECT_EQ(SystemWords(60000), "");
}

}  // namespace
}  // namespace brenvale
