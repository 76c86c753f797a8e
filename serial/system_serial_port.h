#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "line_settings.h"
#include "output_queue.h"
#include "port_advice.h"
#include "serial_backend.h"
#include "serial_error.h"

namespace brenvale {

// An Arduino Uno restarts whenever its port is opened (the open raises DTR,
// which resets the microcontroller), and for about 1.4 s its bootloader, not
// the sketch, reads the line: whatever arrives then is lost. Output written
// in this time after an open waits and then goes out in order.
inline constexpr std::chrono::milliseconds kBoardStartupHold{2000};

// The line carries no terminator: the board's sketch ends an entry when the
// line has been quiet for 20 ms. So the bytes of one command leave back to
// back, and the line stays quiet this long before the next command's, with
// a margin for the latency of USB serial adapters and the board's own.
inline constexpr std::chrono::milliseconds kEntryGap{50};

// What the serial ports of every system do alike: the order of opening and
// closing, undoing a half-done open, the board's start and the pauses between
// commands, how long closing may wait for the line, with or without an event
// loop, and the advice on a port that would not open. The systems supply the
// steps.
class SystemSerialPort : public SerialBackend {
 public:
  explicit SystemSerialPort(std::chrono::milliseconds startupHold) : startupHold_(startupHold) {}

  void Open(int port, const LineSettings& settings) final;
  void Close() final;
  bool ContinueClose() final;
  void Abandon() noexcept final;
  void Write(std::string_view command) final;
  void Drain() final;
  std::size_t Pending() const final { return queue_.Bytes(); }
  std::chrono::milliseconds HeldFor() const final;

 protected:
  using Clock = std::chrono::steady_clock;

  // The system's name for the port, as errors show it.
  virtual std::string DeviceName(int port) const = 0;
  // Opens the device for this program alone, with the settings applied.
  // Whatever it did before it threw, Release undoes.
  virtual void Acquire(const LineSettings& settings) = 0;
  // Gives the driver as many of the bytes as it takes without waiting, and
  // says how many that was.
  virtual std::size_t HandOver(std::string_view bytes) = 0;
  // The bytes that the driver holds and has not yet put on the line.
  virtual std::size_t InDriver() = 0;
  // Waits until the driver has room for more, or until the deadline.
  virtual void AwaitRoom(Clock::time_point deadline) = 0;
  // Throws away what the driver still holds.
  virtual void Discard() noexcept = 0;
  // Whether the driver may show nothing of a command it was given until all
  // of it has left the line (Windows ends a write only then), rather than
  // taking more as the line makes room.
  virtual bool HidesWrites() const { return false; }
  // Gives the port back as it was found; does nothing when none is held.
  virtual void Release() noexcept = 0;

  // The facts for the advice on a port that would not open. A call that
  // throws only costs the advice, never the error itself.
  virtual std::vector<SerialPortInfo> ListPorts() const = 0;
  // How to make the board COM4, with {} for its port; board is null where
  // no port looks like one.
  virtual Com4Way HowToMakeCom4(const SerialPortInfo* board) const = 0;
  // The programs that hold the port, as "name (PID n)"; none where the
  // system does not say.
  virtual std::vector<std::string> Holders() const = 0;
  // The USB ids of the board behind the port, where the system tells them.
  virtual std::optional<UsbId> BoardIds() const { return std::nullopt; }
  // Whether the rule that names an Uno COM4 and keeps ModemManager off it is
  // installed, where the system has one.
  virtual bool HasPackageRule() const { return false; }
  // What to do about a port that the user may not open; empty for nothing.
  virtual PortReport AccessAdvice() const = 0;

  // The error of this port, for a call that the system failed, or for a
  // failure in the program's own words ("" where nothing more is known).
  SerialError Failure(SerialError::Kind kind, SystemReason reason) const;
  SerialError Failure(SerialError::Kind kind, const std::string& account) const;
  const std::string& port() const { return port_; }  // "COM4"
  const std::string& device() const { return device_; }

 private:
  PortReport Advice(const SerialError& error) const noexcept;
  void LookAtLine(bool nothingToTake);
  void WatchLine(bool handedOver);
  Clock::time_point NextCommandAt() const;
  Clock::time_point GiveUpAt() const;
  void StartClosing();
  bool LineCarriedAll();
  void AwaitClosingLine();
  SerialError Unsent(std::size_t inDriver) const;

  std::string port_;
  std::string device_;
  LineSettings settings_;
  OutputQueue queue_;
  std::chrono::milliseconds startupHold_;
  Clock::time_point heldUntil_;  // the board's start after the open
  // When the last byte handed over will have left the line, as far as the
  // driver lets it be known; whether the driver held bytes when last asked;
  // and the size of the last command.
  Clock::time_point lineQuietAt_;
  bool driverBusy_ = false;
  std::size_t lastCommandSize_ = 0;
  // While closing: whether a close is under way; when the line last took a
  // byte, or had nothing left to take; what the queue and the driver held at
  // the last look; and the least the driver held since it was last given
  // bytes.
  bool closing_ = false;
  Clock::time_point lastProgress_;
  std::size_t lastQueued_ = 0;
  std::size_t lastInDriver_ = 0;
  std::size_t lowestInDriver_ = 0;
};

}  // namespace brenvale
