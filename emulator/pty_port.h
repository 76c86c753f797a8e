#pragma once

#include <chrono>
#include <string>

namespace uno {

// The board's USB serial port, as a pseudo-terminal: a program opens the
// slave side as it would open the board's port. Opening it is what raises
// DTR on the real board, so the port tells when the slave is opened and
// closed.
class PtyPort {
 public:
  enum class Change { kNone, kOpened, kClosed };

  PtyPort();
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return open_; }
  // Whether a program has opened or closed the port since the last look.
  Change Poll();
  // Whether bytes have come, or the port has closed, within the wait.
  bool WaitForBytes(std::chrono::milliseconds wait) const;
  // What the program has written, without waiting.
  std::string Read();
  // The speed in baud that the program has set on its side of the line.
  unsigned Speed() const;
  // Sends a byte to the program. Only while it has the port open: what
  // nobody reads is dropped, as the board's USB chip drops it, and must not
  // wait for the next program that opens the port.
  void Write(char byte);

 private:
  int master_ = -1;
  std::string path_;
  bool open_ = false;
};

}  // namespace uno
