#include "system_serial_port.h"

#include "mscomm.h"

namespace brenvale {

void SystemSerialPort::Open(int port, const LineSettings& settings) {
  port_ = PortName(port);
  device_ = DeviceName(port);
  try {
    Acquire(settings);
  } catch (...) {
    Release();
    throw;
  }
  settings_ = settings;
}

// Waits no longer than the line itself needs for what is queued, with a
// margin, so that a stalled device cannot hold the program for ever.
void SystemSerialPort::Close() {
  if (!IsOpen()) {
    return;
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
