#include "system_serial_port.h"

#include <algorithm>
#include <limits>
#include <thread>
#include <utility>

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

// The driver's count before the first look after bytes were handed over:
// any count is below it.
constexpr std::size_t kUnknownCount = std::numeric_limits<std::size_t>::max();

}  // namespace

void SystemSerialPort::Open(int port, const LineSettings& settings) {
  port_ = PortName(port);
  device_ = DeviceName(port);
  try {
    Acquire(settings);
  } catch (const SerialError& error) {
    Release();
    const PortReport advice = Advice(error);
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

// Waits for the board's start and the pauses, and for the line as long as it
// takes bytes; a line that takes nothing for a while has stalled, and what it
// did not take is given up, so that a stalled device cannot hold the program
// for ever. Only a line that makes no progress counts, never the time gone
// by: a program stopped and continued meanwhile (a debugger, a suspended
// laptop) finds the line moved on and carries on. The settings are given
// back only once the line is quiet, so that the last bytes keep their
// framing.
void SystemSerialPort::Close() {
  if (!IsOpen()) {
    return;
  }
  try {
    lastProgress_ = Clock::now();
    lastInDriver_ = InDriver();
    lowestInDriver_ = lastInDriver_;
    Flush();
  } catch (...) {
    Discard();
    Release();
    queue_ = OutputQueue();
    throw;
  }
  Release();
  queue_ = OutputQueue();
}

// Whether the line took anything since the last look: fewer bytes in the
// driver than ever since it was last given any, or none where the line has
// all there is to take for now. (A driver may count none while it takes no
// more, as a pseudo-terminal does.) A count that only goes up and down again
// is no progress.
void SystemSerialPort::LookAtLine(bool nothingToTake) {
  const std::size_t held = InDriver();
  if (held < lowestInDriver_ || (held == 0 && nothingToTake)) {
    lastProgress_ = Clock::now();
  }
  lowestInDriver_ = std::min(lowestInDriver_, held);
  lastInDriver_ = held;
}

// The longest a sound line goes without taking a byte that the driver holds:
// a USB serial driver passes bytes on in blocks of some kilobytes, and a
// driver may show nothing of a write until all of it has left (Windows ends
// a write only then), each at the line's pace; twice that, and time for a
// device that is slow to answer.
SystemSerialPort::Clock::time_point SystemSerialPort::GiveUpAt() const {
  return lastProgress_ + std::chrono::seconds(2) + 2 * WireTime(settings_, 4096 + lastCommandSize_);
}

void SystemSerialPort::Flush() {
  while (true) {
    const std::size_t queued = queue_.Bytes();
    Drain();
    if (queue_.Bytes() < queued) {
      lastProgress_ = Clock::now();
      lowestInDriver_ = kUnknownCount;  // the driver holds more now
    }
    if (queue_.Empty()) {
      break;
    }
    LookAtLine(HeldFor().count() > 0);
    const auto now = Clock::now();
    if (now >= GiveUpAt()) {
      throw Unsent(lastInDriver_);
    }
    if (const auto held = HeldFor(); held.count() > 0) {
      std::this_thread::sleep_until(std::min(now + held, now + kLook));
    } else {
      AwaitRoom(std::min(GiveUpAt(), now + kLook));
    }
  }
  AwaitQuietLine();
}

void SystemSerialPort::AwaitQuietLine() {
  for (WatchLine(false); driverBusy_ || Clock::now() < lineQuietAt_; WatchLine(false)) {
    LookAtLine(true);
    if (Clock::now() >= GiveUpAt()) {
      throw Unsent(lastInDriver_);
    }
    std::this_thread::sleep_until(std::min({lineQuietAt_, Clock::now() + kLook, GiveUpAt()}));
  }
}

// Advice never throws: the error itself matters more than what is said of it.
PortReport SystemSerialPort::Advice(const SerialError& error) const noexcept {
  try {
    switch (error.kind()) {
      case Kind::kMissing: {
        const std::vector<SerialPortInfo> ports = ListPorts();
        return ReportOfMissingPort(ports, HowToMakeCom4(FirstBoard(ports)));
      }
      case Kind::kBusy:
        return ReportOfBusyPort(Holders(), BoardIds(), HasPackageRule());
      case Kind::kAccessDenied:
        return AccessAdvice();
      default:
        return {};
    }
  } catch (...) {
    return {};
  }
}

SerialError SystemSerialPort::Failure(SerialError::Kind kind, SystemReason reason) const {
  return SerialError(kind, port_, device_, std::move(reason));
}

SerialError SystemSerialPort::Failure(SerialError::Kind kind, const std::string& account) const {
  return SerialError(kind, port_, device_, account);
}

SerialError SystemSerialPort::Unsent(std::size_t inDriver) const {
  return Failure(Kind::kLineFailed, std::to_string(queue_.Bytes() + inDriver) +
                                        " byte non trasmessi: la linea non li accetta");
}

}  // namespace brenvale
