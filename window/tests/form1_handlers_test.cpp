#include "form1_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_serial_ports.h"
#include "recording_services.h"

namespace brenvale {
namespace {

TEST(Form1HandlersTest, EachEventRunsItsCommand) {
  std::vector<std::string> log;
  MSComm mscomm1(std::make_unique<testing::RecordingSerialPorts>(&log));
  testing::FixedText text1;
  testing::RecordingMessages messages;
  int closed = 0;
  Form1Handlers form1(text1, mscomm1, messages, [&] { ++closed; });

  form1.Form_Load();
  text1.text = u"42";
  form1.Command1_Click();
  form1.Command2_Click();
  text1.text = u"";
  form1.Command1_Click();
  EXPECT_EQ(log, (std::vector<std::string>{"open COM4 9600", "4", "2", "0"}));
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(closed, 0);

  form1.Command3_Click();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(log.size(), 4u);
}

}  // namespace
}  // namespace brenvale
