#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "line_settings.h"

namespace brenvale {

// One system's serial ports, as the serial component sees them. Every call
// that fails throws SerialError.
class SerialBackend {
 public:
  virtual ~SerialBackend() = default;

  virtual void Open(int port, const LineSettings& settings) = 0;
  // Writes what is still queued, then restores and releases the port.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Queues the bytes after those written before; never waits for the line.
  virtual void Write(std::string_view bytes) = 0;
  // Hands the line as many queued bytes as it takes now.
  virtual void Drain() = 0;
  virtual std::size_t Pending() const = 0;
  // How long written bytes are still held back after the open; zero once
  // they go out as they come.
  virtual std::chrono::milliseconds HeldFor() const = 0;
  // What the event loop waits on before calling Drain: a file descriptor to
  // watch for writing on POSIX, an event handle on Windows.
  virtual std::intptr_t DrainHandle() const = 0;
};

// The serial ports of the system the program is built for.
std::unique_ptr<SerialBackend> MakeSystemSerialBackend();

}  // namespace brenvale
