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

// What a USB serial driver may pass on at once, and so hold with no sign of
// progress while the line carries it.
constexpr std::size_t kDriverBlock = 4096;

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
  closing_ = false;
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
  while (!ContinueClose()) {
    AwaitClosingLine();
  }
}

bool SystemSerialPort::ContinueClose() {
  if (!IsOpen()) {
    return true;
  }
  try {
    if (!closing_) {
      StartClosing();
    }
    if (!LineCarriedAll()) {
      return false;
    }
  } catch (...) {
    Abandon();
    throw;
  }
  Release();
  queue_ = OutputQueue();
  closing_ = false;
  return true;
}

void SystemSerialPort::Abandon() noexcept {
  Discard();
  Release();
  queue_ = OutputQueue();
  closing_ = false;
}

void SystemSerialPort::StartClosing() {
  lastProgress_ = Clock::now();
  lastQueued_ = queue_.Bytes();
  lastInDriver_ = InDriver();
  lowestInDriver_ = lastInDriver_;
  closing_ = true;
}

// One look while closing: hands the line what is due, and says whether it
// has carried all there was. Bytes handed over since the last look, by this
// look or by the event loop's own, are progress.
bool SystemSerialPort::LineCarriedAll() {
  Drain();
  if (queue_.Bytes() < lastQueued_) {
    lastProgress_ = Clock::now();
    lowestInDriver_ = kUnknownCount;  // the driver holds more now
  }
  lastQueued_ = queue_.Bytes();
  if (queue_.Empty()) {
    WatchLine(false);
    if (!driverBusy_ && Clock::now() >= lineQuietAt_) {
      return true;
    }
  }
  LookAtLine(queue_.Empty() || HeldFor().count() > 0);
  if (Clock::now() >= GiveUpAt()) {
    throw Unsent(lastInDriver_);
  }
  return false;
}

// Between two looks: until the board's start or the pause is over, the
// driver has room, or the line is quiet, and no longer than a look.
void SystemSerialPort::AwaitClosingLine() {
  const auto now = Clock::now();
  if (queue_.Empty()) {
    std::this_thread::sleep_until(std::min({lineQuietAt_, now + kClosingLook, GiveUpAt()}));
  } else if (const auto held = HeldFor(); held.count() > 0) {
    std::this_thread::sleep_until(std::min(now + held, now + kClosingLook));
  } else {
    AwaitRoom(std::min(GiveUpAt(), now + kClosingLook));
  }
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
// driver that hides a write until all of it has left hides the whole command
// under way, each at the line's pace; twice that, and time for a device that
// is slow to answer. A driver that takes more as the line makes room shows
// progress within a long command too.
SystemSerialPort::Clock::time_point SystemSerialPort::GiveUpAt() const {
  const std::size_t hidden = kDriverBlock + (HidesWrites() ? lastCommandSize_ : 0);
  return lastProgress_ + std::chrono::seconds(2) + 2 * WireTime(settings_, hidden);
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
  return Failure(Kind::kLineStalled, std::to_string(queue_.Bytes() + inDriver) +
                                         " byte non trasmessi: la linea non li accetta");
}

}  // namespace brenvale
