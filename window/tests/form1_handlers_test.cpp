/*
 * Calls the form's handlers directly, with a fixed text and recorders in place of the window, the
 * port and the message boxes, then compares what the recorders hold.
 */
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

  // Each handler's output ends as one command when it returns, as the forms
  // runtime has it.
  const auto run = [&](void (Form1Handlers::*handler)()) {
    (form1.*handler)();
    mscomm1.EndCommand();
  };
  run(&Form1Handlers::Form_Load);
  text1.text = u"42";
  run(&Form1Handlers::Command1_Click);
  run(&Form1Handlers::Command2_Click);
  text1.text = u"";
  run(&Form1Handlers::Command1_Click);
  // The empty entry adds no fourth record to the log; it shows up as the one message instead.
  EXPECT_EQ(log, (std::vector<std::string>{"open COM4 9600", "42", "0"}));
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(closed, 0);

  run(&Form1Handlers::Command3_Click);
  EXPECT_EQ(closed, 1);
  // Closing the form writes nothing to the line.
  EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace brenvale
