#include "port_watch.h"

#include <utility>

namespace uno {

PortWatch::PortWatch(PtyPort& port) : port_(port), thread_([this] { Watch(); }) {}

PortWatch::~PortWatch() {
  stop_ = true;
  thread_.join();
}

std::vector<PortWatch::Event> PortWatch::Take() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(events_, {});
}

void PortWatch::Note(Event event) {
  const std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::move(event));
}

// Closed, the port is looked at every millisecond, as a program may open it
// at any moment; open, the watcher sleeps until bytes come or it closes.
// What the program wrote just before it closed still counts.
void PortWatch::Watch() {
  while (!stop_) {
    switch (port_.Poll()) {
      case PtyPort::Change::kOpened:
        Note({Event::Kind::kOpened, Clock::now(), {}});
        break;
      case PtyPort::Change::kClosed:
        NoteBytes();
        Note({Event::Kind::kClosed, Clock::now(), {}});
        break;
      case PtyPort::Change::kNone:
        break;
    }
    if (!port_.IsOpen()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else if (port_.WaitForBytes(std::chrono::milliseconds(20))) {
      NoteBytes();
    }
  }
}

void PortWatch::NoteBytes() {
  const Clock::time_point at = Clock::now();
  std::string bytes = port_.Read();
  if (!bytes.empty()) {
    Note({Event::Kind::kBytes, at, std::move(bytes), port_.Speed()});
  }
}

}  // namespace uno
