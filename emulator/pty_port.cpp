#include "pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace uno {

namespace {

[[noreturn]] void Fail(int master, const std::string& what) {
  const int error = errno;
  if (master >= 0) {
    ::close(master);
  }
  throw std::system_error(error, std::system_category(), what);
}

}  // namespace

PtyPort::PtyPort() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    Fail(master_, "posix_openpt");
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    Fail(master_, "ptsname_r");
  }
  path_ = name;
  // The master hangs up only once a slave has been closed: open and close
  // one, so that "nobody has it open" can be seen from the start.
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    Fail(master_, "open " + path_);
  }
  ::close(slave);
}

PtyPort::~PtyPort() { ::close(master_); }

PtyPort::Change PtyPort::Poll() {
  pollfd watch{master_, POLLIN, 0};
  ::poll(&watch, 1, 0);
  const bool open = (watch.revents & POLLHUP) == 0;
  if (open == open_) {
    return Change::kNone;
  }
  open_ = open;
  return open ? Change::kOpened : Change::kClosed;
}

bool PtyPort::WaitForBytes(std::chrono::milliseconds wait) const {
  pollfd watch{master_, POLLIN, 0};
  return ::poll(&watch, 1, static_cast<int>(wait.count())) > 0;
}

std::string PtyPort::Read() {
  std::string bytes;
  char chunk[256];
  for (;;) {
    const ssize_t got = ::read(master_, chunk, sizeof chunk);
    if (got <= 0) {
      return bytes;  // nothing more now, or nobody has the port open
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

// The two sides of a pseudo-terminal share one set of line settings: the
// master reads what the program set on the slave.
unsigned PtyPort::Speed() const {
  termios settings{};
  if (::tcgetattr(master_, &settings) != 0) {
    return 0;
  }
  static constexpr struct {
    speed_t code;
    unsigned baud;
  } kSpeeds[] = {{B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},
                 {B19200, 19200},   {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
                 {B230400, 230400}, {B460800, 460800}, {B500000, 500000}, {B1000000, 1000000}};
  const speed_t code = ::cfgetospeed(&settings);
  for (const auto& speed : kSpeeds) {
    if (speed.code == code) {
      return speed.baud;
    }
  }
  return 0;
}

void PtyPort::Write(char byte) { (void)!::write(master_, &byte, 1); }

}  // namespace uno
