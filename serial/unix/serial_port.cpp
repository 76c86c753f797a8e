#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "mscomm.h"
#include "port_path.h"
#include "termios_settings.h"

namespace brenvale {
namespace {

using Kind = SerialError::Kind;
using Clock = std::chrono::steady_clock;

std::string SystemReason(int error) { return std::system_category().message(error); }

Kind OpenFailureKind(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
      return Kind::kMissing;
    case EBUSY:
    case EWOULDBLOCK:
      return Kind::kBusy;
    case EACCES:
    case EPERM:
      return Kind::kAccessDenied;
    case ENOTTY:
      return Kind::kNotSerial;
    default:
      return Kind::kOpenFailed;
  }
}

}  // namespace

std::unique_ptr<SerialBackend> MakeSystemSerialBackend() {
  return std::make_unique<PosixSerialPort>(ComPortPath);
}

PosixSerialPort::PosixSerialPort(PathForPort pathForPort) : pathForPort_(std::move(pathForPort)) {}

PosixSerialPort::~PosixSerialPort() { Release(); }

void PosixSerialPort::Open(int port, const LineSettings& settings) {
  port_ = PortName(port);
  device_ = pathForPort_(port);
  OpenDevice();
  try {
    TakeExclusiveUse();
    ApplySettings(settings);
  } catch (...) {
    Release();
    throw;
  }
  settings_ = settings;
}

void PosixSerialPort::OpenDevice() {
  fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    throw Failure(OpenFailureKind(errno), errno);
  }
  if (::tcgetattr(fd_, &original_) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    throw Failure(OpenFailureKind(error), error);
  }
}

// A lock for programs that cooperate through flock, TIOCEXCL for those that
// simply open the device.
void PosixSerialPort::TakeExclusiveUse() {
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    throw Failure(errno == EWOULDBLOCK ? Kind::kBusy : Kind::kOpenFailed, errno);
  }
  if (::ioctl(fd_, TIOCEXCL) != 0) {
    throw Failure(Kind::kOpenFailed, errno);
  }
  exclusive_ = true;
}

void PosixSerialPort::ApplySettings(const LineSettings& settings) {
  termios wanted = original_;
  if (std::string why = MakeRawSettings(settings, wanted); !why.empty()) {
    throw Failure(Kind::kSettingsRefused, why);
  }
  if (::tcsetattr(fd_, TCSANOW, &wanted) != 0) {
    throw Failure(Kind::kSettingsRefused, errno);
  }
  termios actual{};
  if (::tcgetattr(fd_, &actual) != 0) {
    throw Failure(Kind::kSettingsRefused, errno);
  }
  if (std::string why = CompareSettings(wanted, actual); !why.empty()) {
    throw Failure(Kind::kSettingsRefused, why);
  }
}

void PosixSerialPort::Close() {
  if (fd_ < 0) {
    return;
  }
  try {
    FlushBeforeClose();
  } catch (...) {
    Release();
    throw;
  }
  Release();
}

void PosixSerialPort::Write(std::string_view bytes) {
  if (fd_ < 0) {
    throw Failure(Kind::kNotOpen, "");
  }
  queue_.Append(bytes);
  Drain();
}

void PosixSerialPort::Drain() {
  while (fd_ >= 0 && !queue_.Empty()) {
    const std::string_view front = queue_.Front();
    const ssize_t written = ::write(fd_, front.data(), front.size());
    if (written >= 0) {
      queue_.Consume(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return;
    } else if (errno != EINTR) {
      throw Failure(Kind::kLineFailed, errno);
    }
  }
}

// Hands the line what is still queued and lets it go out, waiting no longer
// than the line itself needs, with a margin, so that a stalled device cannot
// hold the program for ever.
void PosixSerialPort::FlushBeforeClose() {
  const auto deadline =
      Clock::now() + std::chrono::seconds(2) + 2 * WireTime(settings_, queue_.Size() + 4096);
  while (!queue_.Empty()) {
    Drain();
    if (queue_.Empty()) {
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      throw Failure(Kind::kLineFailed,
                    std::to_string(queue_.Size()) + " byte non trasmessi: la linea non li accetta");
    }
    pollfd watch{fd_, POLLOUT, 0};
    ::poll(&watch, 1, static_cast<int>(left.count()));
  }
  int unsent = 0;
  while (::ioctl(fd_, TIOCOUTQ, &unsent) == 0 && unsent > 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PosixSerialPort::Release() noexcept {
  if (fd_ < 0) {
    return;
  }
  ::tcsetattr(fd_, TCSANOW, &original_);
  if (exclusive_) {
    // On a pseudo-terminal whose other side stays open the flag outlives us.
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    exclusive_ = false;
  }
  ::close(fd_);
  fd_ = -1;
  queue_ = OutputQueue();
}

SerialError PosixSerialPort::Failure(Kind kind, int error) const {
  return Failure(kind, SystemReason(error));
}

SerialError PosixSerialPort::Failure(Kind kind, const std::string& reason) const {
  return SerialError(kind, port_, device_, reason);
}

}  // namespace brenvale
