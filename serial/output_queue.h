#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace brenvale {

// Commands waiting for the line, oldest first, each kept whole: the oldest
// may be partly handed over already. A command equal to the last one still
// waiting whole is not queued again: it would leave the board as that one
// does, and a key held down repeats faster than the line takes commands.
// Nothing else is dropped: the queue grows as far as it must.
class OutputQueue {
 public:
  void Push(std::string_view command);
  bool Empty() const { return commands_.empty(); }
  std::size_t Commands() const { return commands_.size(); }
  // Bytes not yet handed over, of every command.
  std::size_t Bytes() const { return bytes_; }

  // What is left of the oldest command.
  std::string_view Front() const { return std::string_view(commands_.front()).substr(head_); }
  // The whole size of the oldest command, and whether some of it is handed over.
  std::size_t FrontSize() const { return commands_.front().size(); }
  bool FrontStarted() const { return head_ > 0; }
  // Forgets the first count bytes of the oldest command, once the line has
  // taken them; true when that was the last of it.
  bool Consume(std::size_t count);

 private:
  std::deque<std::string> commands_;
  std::size_t head_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace brenvale
