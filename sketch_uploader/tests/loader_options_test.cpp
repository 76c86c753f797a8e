// What the loader makes of its command line: the options it takes, and for
// a mistake, what it says is wrong.
#include "loader_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brenvale::upload {
namespace {

using Asked = CommandLine::Asked;

TEST(LoaderOptionsTest, TakesItsOptionsAndNamesWhatItDoesNotTake) {
  const struct {
    std::vector<std::string> args;
    Asked asked;
    std::string mistake;
    LoaderOptions options;
  } cases[] = {
      {{}, Asked::kUpload, "", {"", 115200, kDefaultAttempts}},
      {{"--porta", "COM3", "--baud", "57600", "--tentativi", "10"},
       Asked::kUpload,
       "",
       {"COM3", 57600, 10, true}},
      {{"--baud", "300", "--tentativi", "1"}, Asked::kUpload, "", {"", 300, 1, true}},
      {{"--tentativi", "2"}, Asked::kUpload, "", {"", 115200, 2, false}},
      {{"--aiuto"}, Asked::kHelp, "", {}},
      {{"--porta", "COM3", "--help"}, Asked::kHelp, "", {}},
      {{"--baud", "9"},
       Asked::kMistake,
       "valore non valido per --baud: 9 (serve un numero da 300 a 2000000)",
       {}},
      {{"--baud", "2000001"}, Asked::kMistake, "valore non valido per --baud: 2000001", {}},
      {{"--baud", "-57600"}, Asked::kMistake, "valore non valido per --baud: -57600", {}},
      {{"--baud", "57600x"}, Asked::kMistake, "valore non valido per --baud: 57600x", {}},
      {{"--baud", "99999999999999999999"}, Asked::kMistake, "valore non valido per --baud", {}},
      {{"--tentativi", "0"},
       Asked::kMistake,
       "valore non valido per --tentativi: 0 (serve un numero da 1 a 10)",
       {}},
      {{"--porta"}, Asked::kMistake, "manca il valore di --porta", {}},
      {{"--porta", ""}, Asked::kMistake, "il valore di --porta è vuoto", {}},
      {{"--velocita", "1"}, Asked::kMistake, "opzione non valida: --velocita", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.asked, c.asked);
    if (c.asked == Asked::kMistake) {
      EXPECT_TRUE(line.mistake.starts_with(c.mistake)) << line.mistake;
    } else if (c.asked == Asked::kUpload) {
      EXPECT_EQ(line.options.port, c.options.port);
      EXPECT_EQ(line.options.baud, c.options.baud);
      EXPECT_EQ(line.options.attempts, c.options.attempts);
      EXPECT_EQ(line.options.baudChosen, c.options.baudChosen);
    }
  }
}

TEST(LoaderOptionsTest, TheUsageLineListsEveryOption) {
  const std::string usage = Usage();
  for (const char* option : {"--porta", "--baud N", "--tentativi N", "--aiuto"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace brenvale::upload
