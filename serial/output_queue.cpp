#include "output_queue.h"

#include <algorithm>

namespace brenvale {

void OutputQueue::Push(std::string_view command) {
  const bool lastWaitsWhole = !commands_.empty() && (commands_.size() > 1 || head_ == 0);
  if (lastWaitsWhole && commands_.back() == command) {
    return;
  }
  if (!command.empty()) {
    commands_.emplace_back(command);
    bytes_ += command.size();
  }
}

bool OutputQueue::Consume(std::size_t count) {
  count = std::min(count, Front().size());
  head_ += count;
  bytes_ -= count;
  if (head_ < commands_.front().size()) {
    return false;
  }
  commands_.pop_front();
  head_ = 0;
  return true;
}

}  // namespace brenvale
