#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "line_settings.h"

namespace brenvale {

// How often closing looks at the line while it waits for it.
inline constexpr std::chrono::milliseconds kClosingLook{10};

// One system's serial ports, as the serial component sees them. Every call
// that fails throws SerialError.
class SerialBackend {
 public:
  virtual ~SerialBackend() = default;

  virtual void Open(int port, const LineSettings& settings) = 0;
  // Writes what is still queued, waits for the line to carry it, then
  // restores and releases the port. Gives up, discarding the rest, only on
  // a line that has taken nothing for a while.
  virtual void Close() = 0;
  // The same close for an event loop, which never waits: each call hands the
  // line what is due and looks at it, and true comes back once the port is
  // released. Called again about every kClosingLook until then; it gives up
  // as Close does. A Close after it goes on with the same close.
  virtual bool ContinueClose() = 0;
  // Discards what the line has not carried, and releases the port at once.
  virtual void Abandon() noexcept = 0;
  virtual bool IsOpen() const = 0;

  // Queues one command after those written before, unless it equals the
  // last one still waiting whole. Its bytes leave back to back, and apart
  // from any other command's by a quiet line. Never waits for the line.
  virtual void Write(std::string_view command) = 0;
  // Hands the line as much of the queue as it may take now.
  virtual void Drain() = 0;
  // Bytes of the queue not yet handed to the line.
  virtual std::size_t Pending() const = 0;
  // How long Drain has nothing to do while bytes are pending: the board's
  // start after the open, or the pause between two commands. Zero when the
  // line itself must make room first.
  virtual std::chrono::milliseconds HeldFor() const = 0;
  // What the event loop waits on before calling Drain when nothing holds the
  // queue but the line: a file descriptor to watch for writing on POSIX, an
  // event handle on Windows.
  virtual std::intptr_t DrainHandle() const = 0;
};

// The serial ports of the system the program is built for.
std::unique_ptr<SerialBackend> MakeSystemSerialBackend();

}  // namespace brenvale
