// The one rule for a port's name as Windows gives it, by which the user
// names a port for the loader, the loader and Brenvale name their claims,
// and the COM4 helper reads the board's old port.
#include "port_name.h"

#include <gtest/gtest.h>

#include <string>

namespace brenvale {
namespace {

TEST(PortNameTest, ComOneToTwoHundredFiftyFiveInEitherCaseWithoutLeadingZeros) {
  const struct {
    std::string name;
    unsigned number;
  } cases[] = {
      {"COM1", 1},        {"COM4", 4},  {"com4", 4},        {"cOm12", 12}, {"COM255", 255},
      {"COM256", 0},      {"COM0", 0},  {"COM04", 0},       {"COM007", 0}, {"COM", 0},
      {"COM1000", 0},     {"COM4 ", 0}, {" COM4", 0},       {"COM-4", 0},  {"COM+4", 0},
      {"CON4", 0},        {"LPT1", 0},  {"\\\\.\\COM4", 0}, {"COM4:", 0},  {"", 0},
      {"C\xc3\x93M4", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComPortNumber(c.name), c.number) << '"' << c.name << '"';
    EXPECT_EQ(ComPortNumber(std::wstring(c.name.begin(), c.name.end())), c.number)
        << '"' << c.name << "\" as wide characters";
  }
  EXPECT_EQ(ComPortNumber(std::wstring(L"COM\x0664")), 0u);  // an Arabic-Indic four
}

}  // namespace
}  // namespace brenvale
