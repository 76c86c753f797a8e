// The command line that avrdude.exe gets, read back as Windows' own parser
// reads it: every argument whole, with its spaces, quotes and backslashes.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system_message.h"
#include "windows_api.h"
// After windows.h.
#include <shellapi.h>

namespace brenvale::upload {
namespace {

TEST(QuotedCommandLineTest, EveryArgumentComesBackAsItWas) {
  const std::vector<std::string> argv{
      "avrdude",     "-P",         "COM4",           "flash:w:dimmer.hex:i", "",
      "due parole",  "a\"b",       "fine\\",         "C:\\Users\\Nicolò\\x", "\\\\\"\\",
      "tab\tdentro", "\"citato\"", "spazio finale\\"};
  const std::wstring line = QuotedCommandLine(argv);
  int count = 0;
  LPWSTR* parsed = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  std::vector<std::string> back;
  back.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    back.push_back(Utf8FromWide(parsed[i]));
  }
  LocalFree(static_cast<HLOCAL>(parsed));
  EXPECT_EQ(back, argv);
}

}  // namespace
}  // namespace brenvale::upload
