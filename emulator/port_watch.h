#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pty_port.h"

namespace uno {

// Watches the board's port from a thread of its own and notes when, by the
// wall's clock, each open, close and piece of bytes came: the board is then
// given each at its own moment, even when its emulation has fallen behind
// on a busy machine and catches up. The watcher alone reads the port.
class PortWatch {
 public:
  using Clock = std::chrono::steady_clock;

  struct Event {
    enum class Kind { kOpened, kClosed, kBytes } kind;
    Clock::time_point at;
    std::string bytes;   // kBytes: what the program wrote
    unsigned speed = 0;  // kBytes: the program's speed as they came (see PtyPort::Speed)
  };

  explicit PortWatch(PtyPort& port);
  ~PortWatch();
  PortWatch(const PortWatch&) = delete;
  PortWatch& operator=(const PortWatch&) = delete;

  // What has come since the last call, in order.
  std::vector<Event> Take();

 private:
  void Watch();
  void NoteBytes();
  void Note(Event event);

  PtyPort& port_;
  std::mutex mutex_;
  std::vector<Event> events_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace uno
