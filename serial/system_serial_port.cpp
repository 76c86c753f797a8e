#include "system_serial_port.h"

#include <algorithm>
#include <thread>

#include "port_name.h"

namespace brenvale {
namespace {

using Kind = SerialError::Kind;

// What a USB serial adapter may still hold once the driver has passed its
// bytes on: the line carries these after the driver counts none.
constexpr std::size_t kAdapterBuffer = 256;

// How often closing looks at the driver while it waits: it may empty sooner
// than foreseen.
constexpr auto kLook = std::chrono::milliseconds(10);

}  // namespace

void SystemSerialPort::Open(int port, const LineSettings& settings) {
  port_ = PortName(port);
  device_ = DeviceName(port);
  try {
    Acquire(settings);
  } catch (const SerialError& error) {
    Release();
    const std::string advice = Advice(error);
    if (advice.empty()) {
      throw;
    }
    throw SerialError(error, advice);
  } catch (...) {
    Release();
    throw;
  }
  settings_ = settings;
  queue_ = OutputQueue();
  lineQuietAt_ = Clock::now() - kEntryGap;
  heldUntil_ = Clock::now() + startupHold_;
  driverBusy_ = false;
  lastCommandSize_ = 0;
}

void SystemSerialPort::Write(std::string_view command) {
  if (!IsOpen()) {
    throw Failure(Kind::kNotOpen, "");
  }
  queue_.Push(command);
  Drain();
}

// Starts the oldest command once the line has been quiet for long enough,
// hands over the rest of it as the driver makes room, and goes on to the
// next while it may.
void SystemSerialPort::Drain() {
  if (!IsOpen()) {
    return;
  }
  if (driverBusy_) {
    WatchLine(false);  // a driver that was empty stays so until it is given more
  }
  while (!queue_.Empty()) {
    const bool starting = !queue_.FrontStarted();
    if (starting) {
      if (Clock::now() < NextCommandAt()) {
        return;
      }
      lastCommandSize_ = queue_.FrontSize();
    }
    if (!queue_.Consume(HandOver(queue_.Front()))) {
      return;  // the driver is full; the rest once it has room
    }
    if (starting && lastCommandSize_ <= kAdapterBuffer) {
      // All of it at once to an empty driver: wherever it is held, the line
      // carries it in its wire time, and the driver has nothing more.
      lineQuietAt_ = Clock::now() + WireTime(settings_, lastCommandSize_);
      driverBusy_ = true;  // until a look says otherwise
    } else {
      WatchLine(true);
    }
  }
}

// The line carries what the driver holds, and what an adapter behind it may
// still hold of the last command, at its own pace. A driver that empties
// sooner than that sent its bytes faster than the line's pace: only what an
// adapter may hold is left.
void SystemSerialPort::WatchLine(bool handedOver) {
  const std::size_t busy = InDriver();
  const auto carried = [this, now = Clock::now()](std::size_t inDriver) {
    return now + WireTime(settings_, std::max(inDriver, std::min(lastCommandSize_,
                                                                 inDriver + kAdapterBuffer)));
  };
  if (busy > 0 || handedOver) {
    lineQuietAt_ = carried(busy);
  } else if (driverBusy_) {
    lineQuietAt_ = std::min(lineQuietAt_, carried(0));
  }
  driverBusy_ = busy > 0;
}

SystemSerialPort::Clock::time_point SystemSerialPort::NextCommandAt() const {
  return std::max(heldUntil_, lineQuietAt_ + kEntryGap);
}

std::chrono::milliseconds SystemSerialPort::HeldFor() const {
  if (queue_.Empty() || queue_.FrontStarted()) {
    return std::chrono::milliseconds::zero();
  }
  const auto left = NextCommandAt() - Clock::now();
  // Rounded up, so that a wait of that long always sees the time over.
  return left <= Clock::duration::zero() ? std::chrono::milliseconds::zero()
                                         : std::chrono::ceil<std::chrono::milliseconds>(left);
}

// Waits for the board's start and the pauses, and otherwise no longer than
// the line itself needs for what is queued, twice over, so that a stalled
// device cannot hold the program for ever. The settings are given back only
// once the line is quiet, so that the last bytes keep their framing.
void SystemSerialPort::Close() {
  if (!IsOpen()) {
    return;
  }
  try {
    const auto lineTime = WireTime(settings_, queue_.Bytes() + InDriver() + 4096) +
                          kEntryGap * (queue_.Commands() + 1);
    Flush(std::max(Clock::now(), heldUntil_) + std::chrono::seconds(2) + 2 * lineTime);
  } catch (...) {
    Discard();
    Release();
    queue_ = OutputQueue();
    throw;
  }
  Release();
  queue_ = OutputQueue();
}

void SystemSerialPort::Flush(Clock::time_point deadline) {
  for (Drain(); !queue_.Empty(); Drain()) {
    const auto now = Clock::now();
    if (now >= deadline) {
      throw Unsent(InDriver());
    }
    if (const auto held = HeldFor(); held.count() > 0) {
      std::this_thread::sleep_until(std::min({now + held, now + kLook, deadline}));
    } else {
      AwaitRoom(deadline);
    }
  }
  AwaitQuietLine(deadline);
}

void SystemSerialPort::AwaitQuietLine(Clock::time_point deadline) {
  for (WatchLine(false); driverBusy_ || Clock::now() < lineQuietAt_; WatchLine(false)) {
    if (Clock::now() >= deadline) {
      throw Unsent(InDriver());
    }
    std::this_thread::sleep_until(std::min({lineQuietAt_, Clock::now() + kLook, deadline}));
  }
}

// Advice never throws: the error itself matters more than what is said of it.
std::string SystemSerialPort::Advice(const SerialError& error) const noexcept {
  try {
    switch (error.kind()) {
      case Kind::kMissing: {
        const std::vector<SerialPortInfo> ports = ListPorts();
        return MissingPortAdvice(ports, HowToMakeCom4(FirstBoard(ports)));
      }
      case Kind::kBusy:
        return BusyPortAdvice(Holders(), BoardIds());
      case Kind::kAccessDenied:
        return AccessAdvice();
      default:
        return {};
    }
  } catch (...) {
    return {};
  }
}

SerialError SystemSerialPort::Failure(SerialError::Kind kind, const std::string& reason,
                                      SerialError::Source source) const {
  return SerialError(kind, port_, device_, reason, source);
}

SerialError SystemSerialPort::Unsent(std::size_t inDriver) const {
  return Failure(
      Kind::kLineFailed,
      std::to_string(queue_.Bytes() + inDriver) + " byte non trasmessi: la linea non li accetta",
      SerialError::Source::kProgram);
}

}  // namespace brenvale
