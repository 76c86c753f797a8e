#include <gtest/gtest.h>

#include "duty_cycle_commands.h"
#include "open_serial_link.h"
#include "serial_fixture.h"

namespace brenvale {
namespace {

class SerialLinkTest : public testing::SerialFixture {};

TEST_F(SerialLinkTest, OpensCom4At9600EightBitsNoParityOneStopBitRaw) {
  OpenSerialLink(*MSComm1);
  ASSERT_TRUE(MSComm1->PortOpen());
  EXPECT_EQ(MSComm1->CommPort(), 4);
  EXPECT_EQ(MSComm1->Settings(), "9600,N,8,1");
  EXPECT_EQ(MSComm1->InputLen(), 0);

  const termios line = board.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&line), B9600);
  EXPECT_EQ(cfgetispeed(&line), B9600);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST_F(SerialLinkTest, ReopensALineThatIsAlreadyOpen) {
  MSComm1->SetCommPort(4);
  MSComm1->SetSettings("1200,N,8,2");
  MSComm1->SetPortOpen(true);
  OpenSerialLink(*MSComm1);
  EXPECT_TRUE(MSComm1->PortOpen());
  EXPECT_EQ(cfgetospeed(&static_cast<const termios&>(board.SlaveSettings())), B9600);
}

TEST_F(SerialLinkTest, CommandsPutExactlyTheTypedDigitsOnTheLine) {
  OpenSerialLink(*MSComm1);
  CommandState state;
  struct : TextSource {
    std::u16string text;
    std::u16string Text() const override { return text; }
  } text1;
  struct : MessageSink {
    int shown = 0;
    void ShowMessage(const std::u16string&) override { ++shown; }
  } messages;
  DutyCycleCommands commands(state, text1, *MSComm1, messages);

  const struct {
    std::u16string entry;
    bool reset;
    std::string bytes;
  } cases[] = {
      {u"128", false, "\x31\x32\x38"},
      {u"7", false, "\x37"},
      {u"0", false, "\x30"},
      {u"", true, "\x30"},
      {u"0255", false, "0255"},
      {u"256", false, ""},
      {u"12a", false, ""},
  };
  for (const auto& c : cases) {
    text1.text = c.entry;
    c.reset ? commands.ResetDutyCycle() : commands.SendDutyCycle();
    MSComm1->EndCommand();
    RunEventLoop(std::chrono::seconds(1));
    EXPECT_EQ(board.ReadUntilQuiet(std::chrono::milliseconds(50)), c.bytes);
  }
  EXPECT_EQ(messages.shown, 2);

  text1.text = u"12";
  commands.SendDutyCycle();
  MSComm1->EndCommand();
  text1.text = u"3";
  commands.SendDutyCycle();
  MSComm1->EndCommand();
  RunEventLoop(std::chrono::seconds(1));
  EXPECT_EQ(board.ReadUntilQuiet(), "123");
}

}  // namespace
}  // namespace brenvale
