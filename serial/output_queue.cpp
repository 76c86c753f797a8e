#include "output_queue.h"

namespace brenvale {

void OutputQueue::Consume(std::size_t count) {
  head_ += count < Size() ? count : Size();
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  } else if (head_ > 4096 && head_ > buffer_.size() / 2) {
    buffer_.erase(0, head_);
    head_ = 0;
  }
}

}  // namespace brenvale
