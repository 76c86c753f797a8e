#include "system_message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace brenvale {
namespace {

namespace fs = std::filesystem;

// A system without the locale asked for: the words of the program's own.
TEST(SystemMessageTest, FallsBackOnTheProgramsLocaleWhereTheOneAskedForIsMissing) {
  EXPECT_EQ(SystemWords(ENOENT, "xx_XX.UTF-8"), std::system_category().message(ENOENT));
  EXPECT_FALSE(SystemWords(ENOENT, "xx_XX.UTF-8").empty());
}

// The Italian locale, built where the C library is told to look for it, as
// a system that has it among its locales: the words come in Italian, in
// UTF-8, whatever the program's own locale.
TEST(SystemMessageTest, ComesInItalianWhereTheSystemHasTheLocale) {
  if (!fs::exists("/usr/share/i18n/locales/it_IT")) {
    GTEST_SKIP() << "no Italian locale to build (Debian's package locales)";
  }
  const fs::path locales = fs::temp_directory_path() / ("locales-" + std::to_string(::getpid()));
  fs::create_directories(locales);
  ASSERT_EQ(
      std::system(("localedef -i it_IT -f UTF-8 " + (locales / "it_IT.UTF-8").string()).c_str()),
      0);
  ::setenv("LOCPATH", locales.c_str(), 1);
  EXPECT_EQ(SystemWords(ENOENT), "File o directory non esistente");
  EXPECT_EQ(SystemWords(EISDIR), "È una directory");
  ::unsetenv("LOCPATH");
  fs::remove_all(locales);
}

}  // namespace
}  // namespace brenvale
