#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "line_settings.h"
#include "serial_error.h"
#include "system_serial_port.h"

namespace brenvale {
namespace {

using namespace std::chrono_literals;

// The fastest framing the line allows, so that closing gives up soonest.
constexpr const char* kFastest = "256000,N,5,1";

// A driver whose count goes up and down by one, 100, 99, 100, 99 ..., while
// the line takes nothing: either it took the whole command and keeps it, or
// it is full and takes nothing more. Told to settle, it counts 100 from then on.
class JitteringDriver final : public SystemSerialPort {
 public:
  explicit JitteringDriver(bool takesCommand)
      : SystemSerialPort(0ms), takesCommand_(takesCommand) {}

  bool IsOpen() const override { return open_; }
  std::intptr_t DrainHandle() const override { return -1; }
  void Settle() { settled_ = true; }

 protected:
  std::string DeviceName(int /*port*/) const override { return "model"; }
  void Acquire(const LineSettings& /*settings*/) override { open_ = true; }
  std::size_t HandOver(std::string_view bytes) override { return takesCommand_ ? bytes.size() : 0; }
  // Every other 25 ms, so that looks 10 ms apart see it fall again and again.
  std::size_t InDriver() override {
    const auto phase = (Clock::now() - start_) / 25ms;
    return settled_ || phase % 2 == 0 ? 100 : 99;
  }
  void AwaitRoom(Clock::time_point deadline) override { std::this_thread::sleep_until(deadline); }
  void Discard() noexcept override {}
  void Release() noexcept override { open_ = false; }
  std::vector<SerialPortInfo> ListPorts() const override { return {}; }
  Com4Way HowToMakeCom4(const SerialPortInfo* /*board*/) const override { return {}; }
  std::vector<std::string> Holders() const override { return {}; }
  PortReport AccessAdvice() const override { return {}; }

 private:
  const bool takesCommand_;
  const Clock::time_point start_ = Clock::now();
  std::atomic<bool> settled_ = false;
  bool open_ = false;
};

class JitteringDriverTest : public ::testing::TestWithParam<bool> {};

// The count falls every 50 ms and the line never takes a byte: closing gives
// up as on a stalled line, in the time that the line's speed allows.
TEST_P(JitteringDriverTest, ClosingGivesUpAsOnAStalledLine) {
  using Clock = std::chrono::steady_clock;
  JitteringDriver driver(GetParam());
  driver.Open(4, ParseLineSettings(kFastest));
  driver.Write("7");

  const auto allowed = 2s + 2 * WireTime(ParseLineSettings(kFastest), 4096 + 1);
  const auto closing = Clock::now();
  auto closed = std::async(std::launch::async, [&driver] { driver.Close(); });
  if (closed.wait_for(allowed + 2s) != std::future_status::ready) {
    ADD_FAILURE() << "still closing after " << (allowed + 2s).count() << " us";
    driver.Settle();  // so that the close ends, and the test with it
  }
  try {
    closed.get();
    ADD_FAILURE() << "the close did not give up";
  } catch (const SerialError& error) {
    EXPECT_EQ(error.kind(), SerialError::Kind::kLineStalled);
  }
  const auto waited = Clock::now() - closing;
  EXPECT_GT(waited, allowed - 50ms);
  EXPECT_LT(waited, allowed + 500ms);
  EXPECT_FALSE(driver.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Drivers, JitteringDriverTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& driver) {
                           return driver.param ? "HoldingTheCommand" : "FullTakingNothingMore";
                         });

}  // namespace
}  // namespace brenvale
