#pragma once

#include <chrono>
#include <string>

#include "line_settings.h"
#include "output_queue.h"
#include "serial_backend.h"
#include "serial_error.h"

namespace brenvale {

// An Arduino Uno restarts whenever its port is opened (the open raises DTR,
// which resets the microcontroller), and for about 1.4 s its bootloader, not
// the sketch, reads the line: whatever arrives then is lost. Output written
// in this time after an open waits and then goes out in order.
inline constexpr std::chrono::milliseconds kBoardStartupHold{2000};

// What the serial ports of every system do alike: the order of opening and
// closing, undoing a half-done open, and how long closing may wait for the
// queue to go out. The systems supply the steps.
class SystemSerialPort : public SerialBackend {
 public:
  explicit SystemSerialPort(std::chrono::milliseconds startupHold) : startupHold_(startupHold) {}

  void Open(int port, const LineSettings& settings) final;
  void Close() final;
  std::size_t Pending() const final { return queue_.Size(); }
  std::chrono::milliseconds HeldFor() const final;

 protected:
  using Clock = std::chrono::steady_clock;

  // The system's name for the port, as errors show it.
  virtual std::string DeviceName(int port) const = 0;
  // Opens the device for this program alone, with the settings applied.
  // Whatever it did before it threw, Release undoes.
  virtual void Acquire(const LineSettings& settings) = 0;
  // Hands the line what is queued; throws if it has not all gone out by the
  // deadline.
  virtual void Flush(Clock::time_point deadline) = 0;
  // Gives the port back as it was found; does nothing when none is held.
  virtual void Release() noexcept = 0;
  // What the user can do about a port that would not open, once it is
  // released: where the board is, who holds the port. Empty for nothing.
  virtual std::string Advice(const SerialError& error) const = 0;

  SerialError Failure(SerialError::Kind kind, const std::string& reason) const;
  // The error for bytes that the line would not take before the deadline.
  SerialError Unsent() const;
  // Whether the board may still be starting: nothing is written then.
  bool Held() const { return HeldFor().count() > 0; }
  OutputQueue& queue() { return queue_; }
  const std::string& device() const { return device_; }

 private:
  std::string port_;
  std::string device_;
  LineSettings settings_;
  OutputQueue queue_;
  std::chrono::milliseconds startupHold_;
  Clock::time_point heldUntil_{};
};

}  // namespace brenvale
