#include "validate_duty_text.h"

#include <gtest/gtest.h>

#include "recording_services.h"

namespace brenvale {
namespace {

using testing::RecordingMessages;

class ValidateDutyTextTest : public ::testing::Test {
 protected:
  ValidateDutyTextTest() {
    state.EmptyTextMessage = u"empty";
    state.BadTextMessage = u"bad";
  }
  void Validate(const std::u16string& text) { ValidateDutyText(state, text, messages); }

  CommandState state;
  RecordingMessages messages;
};

TEST_F(ValidateDutyTextTest, AcceptedTextLeavesTheLoopStateAndShowsNothing) {
  Validate(u"007");
  EXPECT_EQ(state.InputError, 0);
  EXPECT_EQ(state.TextLength, 3);
  EXPECT_EQ(state.CharIndex, 4);
  EXPECT_EQ(state.CurrentChar, u"7");
  EXPECT_TRUE(messages.shown.empty());

  Validate(u"0");
  EXPECT_EQ(state.InputError, 0);
  EXPECT_EQ(state.TextLength, 1);
}

TEST_F(ValidateDutyTextTest, EmptyTextShowsItsMessageAndKeepsThePreviousCounters) {
  Validate(u"12a");
  messages.shown.clear();

  Validate(u"");
  EXPECT_EQ(state.InputError, 1);
  EXPECT_EQ(messages.shown, std::vector<std::u16string>{u"empty"});
  EXPECT_EQ(state.TextLength, 3);
  EXPECT_EQ(state.CharIndex, 4);
  EXPECT_EQ(state.CurrentChar, u"a");
}

TEST_F(ValidateDutyTextTest, AcceptanceClearsAnEarlierRejection) {
  Validate(u"x");
  ASSERT_EQ(state.InputError, 1);
  Validate(u"5");
  EXPECT_EQ(state.InputError, 0);
}

TEST_F(ValidateDutyTextTest, AnyNonDigitShowsTheBadTextMessageOnce) {
  const std::u16string rejected[] = {
      u" ",      u"12a",    u"-5",       u"3.5", u"3,5", u"1 2",        u"abc",
      u"\uFF11", u"\u0661", u"12\u00A0", u"/",   u":",   u"\U0001F600", std::u16string(u"1\0", 2)};
  for (const auto& text : rejected) {
    messages.shown.clear();
    Validate(text);
    EXPECT_EQ(state.InputError, 1) << "entry of " << text.size() << " code units";
    EXPECT_EQ(messages.shown, std::vector<std::u16string>{u"bad"});
    EXPECT_EQ(state.TextLength, static_cast<std::int16_t>(text.size()));
  }
}

TEST_F(ValidateDutyTextTest, LongestTextTheBoxHoldsIsWalkedToTheEnd) {
  const std::u16string longest(static_cast<std::size_t>(kDutyTextMaxLength), u'9');
  Validate(longest);
  EXPECT_EQ(state.InputError, 0);
  EXPECT_EQ(state.TextLength, kDutyTextMaxLength);
  EXPECT_EQ(state.CharIndex, INT16_MAX);
}

TEST_F(ValidateDutyTextTest, TextLongerThanTheBoxHoldsIsRefusedWithoutTouchingTheCounters) {
  Validate(u"42");
  messages.shown.clear();
  for (const std::size_t size : {std::size_t{32767}, std::size_t{40000}, std::size_t{70000}}) {
    Validate(std::u16string(size, u'0'));
    EXPECT_EQ(state.InputError, 1);
    EXPECT_EQ(state.TextLength, 2);
  }
  EXPECT_EQ(messages.shown, (std::vector<std::u16string>{u"bad", u"bad", u"bad"}));
}

}  // namespace
}  // namespace brenvale
