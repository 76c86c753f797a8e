#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brenvale {

// Bytes waiting for the line, oldest first. Nothing is dropped: the queue
// grows as far as it must.
class OutputQueue {
 public:
  void Append(std::string_view bytes) { buffer_.append(bytes); }
  bool Empty() const { return head_ == buffer_.size(); }
  std::size_t Size() const { return buffer_.size() - head_; }
  // The oldest bytes, as many as are queued.
  std::string_view Front() const { return std::string_view(buffer_).substr(head_); }
  // Forgets the first count bytes, once the line has taken them.
  void Consume(std::size_t count);

 private:
  std::string buffer_;
  std::size_t head_ = 0;
};

}  // namespace brenvale
