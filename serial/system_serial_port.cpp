#include "system_serial_port.h"

#include <thread>

#include "mscomm.h"

namespace brenvale {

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
  heldUntil_ = Clock::now() + startupHold_;
}

std::chrono::milliseconds SystemSerialPort::HeldFor() const {
  const auto left = heldUntil_ - Clock::now();
  // Rounded up, so that a wait of that long always sees the hold over.
  return left <= Clock::duration::zero() ? std::chrono::milliseconds::zero()
                                         : std::chrono::ceil<std::chrono::milliseconds>(left);
}

// What waits for the board's start goes out after it. Beyond that, waits no
// longer than the line itself needs for what is queued, with a margin, so
// that a stalled device cannot hold the program for ever.
void SystemSerialPort::Close() {
  if (!IsOpen()) {
    return;
  }
  if (!queue_.Empty()) {
    std::this_thread::sleep_for(HeldFor());
  }
  const auto deadline =
      Clock::now() + std::chrono::seconds(2) + 2 * WireTime(settings_, queue_.Size() + 4096);
  try {
    Flush(deadline);
  } catch (...) {
    Release();
    queue_ = OutputQueue();
    throw;
  }
  Release();
  queue_ = OutputQueue();
}

SerialError SystemSerialPort::Failure(SerialError::Kind kind, const std::string& reason) const {
  return SerialError(kind, port_, device_, reason);
}

SerialError SystemSerialPort::Unsent() const {
  return Failure(SerialError::Kind::kLineFailed,
                 std::to_string(queue_.Size()) + " byte non trasmessi: la linea non li accetta");
}

}  // namespace brenvale
