#include "duty_cycle_commands.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "messages.h"
#include "recording_services.h"

namespace brenvale {
namespace {

using Writes = std::vector<std::u16string>;

class DutyCycleCommandsTest : public ::testing::Test {
 protected:
  void Send(const std::u16string& text) {
    text1.text = text;
    commands.SendDutyCycle();
  }

  CommandState state;
  testing::FixedText text1;
  testing::RecordingOutput mscomm1;
  testing::RecordingMessages messages;
  DutyCycleCommands commands{state, text1, mscomm1, messages};
};

TEST_F(DutyCycleCommandsTest, AcceptedEntriesGoOutAsTypedOneCharacterPerWrite) {
  const struct {
    std::u16string entry;
    Writes writes;
  } cases[] = {
      {u"128", {u"1", u"2", u"8"}},
      {u"255", {u"2", u"5", u"5"}},
      {u"0", {u"0"}},
      {u"7", {u"7"}},
      {u"0000", {u"0", u"0", u"0", u"0"}},
      {u"0255", {u"0", u"2", u"5", u"5"}},
      {u"007", {u"0", u"0", u"7"}},
  };
  for (const auto& c : cases) {
    mscomm1.writes.clear();
    Send(c.entry);
    EXPECT_EQ(mscomm1.writes, c.writes);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(state.CharIndex, state.TextLength + 1);
    EXPECT_EQ(state.CurrentChar, c.writes.back());
  }
}

TEST_F(DutyCycleCommandsTest, RejectedEntriesShowOneMessageAndWriteNothing) {
  const struct {
    std::u16string entry;
    const char16_t* message;
  } cases[] = {
      {u"", kEmptyTextMessage},
      {u" ", kBadTextMessage},
      {u"12a", kBadTextMessage},
      {u"-1", kBadTextMessage},
      {u"3.5", kBadTextMessage},
      {u"3,5", kBadTextMessage},
      {u"1 2", kBadTextMessage},
      {u"abc", kBadTextMessage},
      {u"\uFF11\uFF12\uFF18", kBadTextMessage},
      {u"\u0661\u0662\u0668", kBadTextMessage},
      {u"256", kRangeMessage},
      {u"999999", kRangeMessage},
      {std::u16string(40, u'9'), kRangeMessage},
      {u"0" + std::u16string(29999, u'9'), kRangeMessage},
  };
  for (const auto& c : cases) {
    messages.shown.clear();
    Send(c.entry);
    EXPECT_EQ(messages.shown, Writes{c.message}) << "entry of " << c.entry.size() << " code units";
    EXPECT_TRUE(mscomm1.writes.empty());
  }
}

TEST_F(DutyCycleCommandsTest, ExactMessageTexts) {
  EXPECT_EQ(std::u16string(kEmptyTextMessage), u"Hai dimenticato di scrivere il Duty Cycle");
  EXPECT_EQ(std::u16string(kBadTextMessage),
            u"Errore di inserimento dati per il Duty Cycle. Puoi scrivere solo numeri interi da 0 "
            u"a 255");
  EXPECT_EQ(std::u16string(kRangeMessage), u"Il numero deve essere compreso tra 0 e 255! ");
}

TEST_F(DutyCycleCommandsTest, SendStoresBothValidationMessagesAndOnlyARangeFailureTheThird) {
  Send(u"12");
  EXPECT_EQ(state.EmptyTextMessage, kEmptyTextMessage);
  EXPECT_EQ(state.BadTextMessage, kBadTextMessage);
  EXPECT_TRUE(state.RangeMessage.empty());
  Send(u"300");
  EXPECT_EQ(state.RangeMessage, kRangeMessage);
  EXPECT_EQ(state.DutyText, u"300");
}

TEST_F(DutyCycleCommandsTest, ResetWritesOneZeroWhateverTheBoxHoldsAndAfterAFailedSend) {
  for (const std::u16string held : {u"", u"128", u"12a", u"999"}) {
    messages.shown.clear();
    Send(held);
    const auto shownBySend = messages.shown;
    const auto inputError = state.InputError;
    mscomm1.writes.clear();

    commands.ResetDutyCycle();
    EXPECT_EQ(mscomm1.writes, Writes{u"0"});
    EXPECT_EQ(messages.shown, shownBySend);
    EXPECT_EQ(state.CurrentChar, u"0");
    EXPECT_EQ(state.InputError, inputError);
  }
}

TEST_F(DutyCycleCommandsTest, TwoSendsMakeTheSameWritesAsOneOfTheirDigits) {
  Send(u"12");
  Send(u"3");
  EXPECT_EQ(mscomm1.writes, (Writes{u"1", u"2", u"3"}));
}

TEST(ReadDutyCycleTest, SaturatesAboveTheRangeAndNeverOverflows) {
  EXPECT_EQ(ReadDutyCycle(u"0"), 0);
  EXPECT_EQ(ReadDutyCycle(u"000"), 0);
  EXPECT_EQ(ReadDutyCycle(u"0255"), 255);
  EXPECT_EQ(ReadDutyCycle(u"256"), 256);
  EXPECT_EQ(ReadDutyCycle(u"32768"), 256);
  EXPECT_EQ(ReadDutyCycle(std::u16string(30000, u'9')), 256);
  EXPECT_EQ(ReadDutyCycle(std::u16string(30000, u'0') + u"17"), 17);
  EXPECT_EQ(ReadDutyCycle(u"1x"), -1);
}

// The commands catch nothing: a failing line ends the command where it failed.
TEST(DutyCycleCommandsErrorTest, ASerialErrorLeavesTheSendUncaught) {
  struct FailingOnSecondWrite : SerialOutput {
    int calls = 0;
    void SetOutput(const std::u16string&) override {
      if (++calls == 2) {
        throw std::runtime_error("line down");
      }
    }
  } failing;
  CommandState state;
  testing::FixedText text1;
  text1.text = u"128";
  testing::RecordingMessages messages;
  DutyCycleCommands commands{state, text1, failing, messages};
  EXPECT_THROW(commands.SendDutyCycle(), std::runtime_error);
  EXPECT_EQ(failing.calls, 2);
  EXPECT_EQ(state.CharIndex, 2);
}

}  // namespace
}  // namespace brenvale
