#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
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
  try {
    Check(::grantpt(master_) == 0 && ::unlockpt(master_) == 0, "unlockpt");
    char name[128];
    Check(::ptsname_r(master_, name, sizeof name) == 0, "ptsname_r");
    slavePath_ = name;
    slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    Check(slaveKeeper_ >= 0, "open slave");
  } catch (...) {
    CloseMaster();
    throw;
  }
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

std::vector<Burst> PseudoTerminal::ReadBursts(std::size_t count, std::chrono::milliseconds wait,
                                              std::chrono::milliseconds pause) {
  using Clock = std::chrono::steady_clock;
  std::vector<Burst> bursts;
  std::size_t got = 0;
  const auto deadline = Clock::now() + wait;
  char chunk[65536];
  while (got < count) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      break;
    }
    pollfd watch{master_, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    const auto at = Clock::now();
    const ssize_t read = ::read(master_, chunk, std::min(sizeof chunk, count - got));
    if (read <= 0) {
      if (read < 0 && errno != EAGAIN && errno != EINTR) {
        break;
      }
      continue;
    }
    const std::string_view piece(chunk, static_cast<std::size_t>(read));
    got += piece.size();
    if (bursts.empty() || at - bursts.back().last >= pause) {
      bursts.push_back({std::string(piece), at, at});
    } else {
      bursts.back().bytes += piece;
      bursts.back().last = at;
    }
  }
  return bursts;
}

void PseudoTerminal::StopOutput() { Check(::tcflow(slaveKeeper_, TCOOFF) == 0, "tcflow"); }

void PseudoTerminal::ResumeOutput() { Check(::tcflow(slaveKeeper_, TCOON) == 0, "tcflow"); }

void PseudoTerminal::CloseMaster() {
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}

}  // namespace brenvale::testing
