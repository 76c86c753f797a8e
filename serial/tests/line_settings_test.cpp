#include "line_settings.h"

#include <gtest/gtest.h>

#include "serial_error.h"

namespace brenvale {
namespace {

using Parity = LineSettings::Parity;
using StopBits = LineSettings::StopBits;

TEST(LineSettingsTest, ParsesWellFormedSettings) {
  const struct {
    const char* text;
    LineSettings settings;
  } cases[] = {
      {"9600,N,8,1", {9600, Parity::kNone, 8, StopBits::kOne}},
      {"9600,n,8,1", {9600, Parity::kNone, 8, StopBits::kOne}},
      {"115200,E,7,2", {115200, Parity::kEven, 7, StopBits::kTwo}},
      {"110,O,5,1.5", {110, Parity::kOdd, 5, StopBits::kOnePointFive}},
      {"256000,M,6,1", {256000, Parity::kMark, 6, StopBits::kOne}},
      {"300,s,8,2", {300, Parity::kSpace, 8, StopBits::kTwo}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseLineSettings(c.text), c.settings) << c.text;
  }
}

TEST(LineSettingsTest, RefusesMalformedSettings) {
  for (const char* text : {"", "9600", "9600,N,8", "9600,N,8,1,", "9601,N,8,1", "9600,X,8,1",
                           "9600,NN,8,1", "9600,N,9,1", "9600,N,4,1", "9600,N,8,3", "9600, N,8,1",
                           "+9600,N,8,1", "9600,N,8,1.0", "-9600,N,8,1", "99999999999,N,8,1"}) {
    try {
      ParseLineSettings(text);
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const SerialError& error) {
      EXPECT_EQ(error.kind(), SerialError::Kind::kInvalidSettings);
      EXPECT_NE(std::string(error.what()).find(std::string("\"") + text + "\""), std::string::npos);
    }
  }
}

TEST(LineSettingsTest, WireTimeCountsStartParityAndStopBits) {
  const LineSettings line = ParseLineSettings("9600,N,8,1");
  EXPECT_EQ(WireTime(line, 3).count(), 3125);
  EXPECT_EQ(WireTime(ParseLineSettings("9600,E,8,2"), 96).count(), 120000);
  EXPECT_EQ(WireTime(ParseLineSettings("9600,N,8,1.5"), 2).count(), 2187);
}

}  // namespace
}  // namespace brenvale
