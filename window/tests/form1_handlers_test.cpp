#include "form1_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_services.h"
#include "serial_error.h"

namespace brenvale {
namespace {

// A serial port that remembers what the component asked of it.
struct RecordingPorts : SerialBackend {
  std::vector<std::string>* log;
  bool open = false;
  explicit RecordingPorts(std::vector<std::string>* l) : log(l) {}
  void Open(int port, const LineSettings& s) override {
    log->push_back("open COM" + std::to_string(port) + " " + std::to_string(s.baud));
    open = true;
  }
  void Close() override {
    open = false;
    log->push_back("close");
  }
  bool IsOpen() const override { return open; }
  void Write(std::string_view bytes) override { log->push_back(std::string(bytes)); }
  void Drain() override {}
  std::size_t Pending() const override { return 0; }
  std::intptr_t DrainHandle() const override { return -1; }
};

TEST(Form1HandlersTest, EachEventRunsItsCommand) {
  std::vector<std::string> log;
  MSComm mscomm1(std::make_unique<RecordingPorts>(&log));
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
