#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "output_speed.h"

namespace brenvale::testing {
namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    throw std::system_error(errno, std::system_category(), what);
  }
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  Check(master_ >= 0, "posix_openpt");
  Check(::grantpt(master_) == 0 && ::unlockpt(master_) == 0, "unlockpt");
  char name[128];
  Check(::ptsname_r(master_, name, sizeof name) == 0, "ptsname_r");
  slavePath_ = name;
  slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  Check(slaveKeeper_ >= 0, "open slave");
}

PseudoTerminal::~PseudoTerminal() {
  if (slaveKeeper_ >= 0) {
    ::close(slaveKeeper_);
  }
  CloseMaster();
}

termios PseudoTerminal::SlaveSettings() const {
  termios settings{};
  Check(::tcgetattr(slaveKeeper_, &settings) == 0, "tcgetattr");
  return settings;
}

unsigned PseudoTerminal::SlaveSpeed() const { return OutputSpeed(slaveKeeper_); }

std::string PseudoTerminal::Read(std::size_t count, std::chrono::milliseconds wait) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  char chunk[65536];
  while (bytes.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    pollfd watch{master_, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    const ssize_t got = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
    if (got > 0) {
      bytes.append(chunk, static_cast<std::size_t>(got));
    } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
      break;
    }
  }
  return bytes;
}

std::string PseudoTerminal::ReadUntilQuiet(std::chrono::milliseconds quiet) {
  std::string bytes;
  for (;;) {
    std::string more = Read(65536, quiet);
    if (more.empty()) {
      return bytes;
    }
    bytes += more;
  }
}

void PseudoTerminal::CloseMaster() {
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}

}  // namespace brenvale::testing
