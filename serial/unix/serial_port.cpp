#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "port_listing.h"
#include "port_path.h"
#include "termios_settings.h"

namespace brenvale {
namespace {

using Kind = SerialError::Kind;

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

PosixSerialPort::PosixSerialPort(PathForPort pathForPort, std::chrono::milliseconds startupHold)
    : SystemSerialPort(startupHold), pathForPort_(std::move(pathForPort)) {}

PosixSerialPort::~PosixSerialPort() { PosixSerialPort::Release(); }

void PosixSerialPort::Acquire(const LineSettings& settings) {
  OpenDevice(device());
  TakeExclusiveUse();
  ApplySettings(settings);
}

void PosixSerialPort::OpenDevice(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw Failure(OpenFailureKind(errno), SystemReason(errno));
  }
  if (::tcgetattr(fd, &original_) != 0) {
    const int error = errno;
    ::close(fd);
    throw Failure(OpenFailureKind(error), SystemReason(error));
  }
  fd_ = fd;
}

// A lock for programs that cooperate through flock, TIOCEXCL for those that
// simply open the device.
void PosixSerialPort::TakeExclusiveUse() {
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    throw Failure(errno == EWOULDBLOCK ? Kind::kBusy : Kind::kOpenFailed, SystemReason(errno));
  }
  if (::ioctl(fd_, TIOCEXCL) != 0) {
    throw Failure(Kind::kOpenFailed, SystemReason(errno));
  }
  exclusive_ = true;
}

void PosixSerialPort::ApplySettings(const LineSettings& settings) {
  termios wanted = original_;
  if (std::string why = MakeRawSettings(settings, wanted); !why.empty()) {
    throw Failure(Kind::kSettingsRefused, why);
  }
  if (::tcsetattr(fd_, TCSANOW, &wanted) != 0) {
    throw Failure(Kind::kSettingsRefused, SystemReason(errno));
  }
  termios actual{};
  if (::tcgetattr(fd_, &actual) != 0) {
    throw Failure(Kind::kSettingsRefused, SystemReason(errno));
  }
  if (std::string why = CompareSettings(wanted, actual); !why.empty()) {
    throw Failure(Kind::kSettingsRefused, why);
  }
}

void PosixSerialPort::Write(std::string_view bytes) {
  if (fd_ < 0) {
    throw Failure(Kind::kNotOpen, "");
  }
  queue().Append(bytes);
  Drain();
}

void PosixSerialPort::Drain() {
  OutputQueue& waiting = queue();
  if (Held()) {
    return;
  }
  while (fd_ >= 0 && !waiting.Empty()) {
    const std::string_view front = waiting.Front();
    const ssize_t written = ::write(fd_, front.data(), front.size());
    if (written >= 0) {
      waiting.Consume(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return;
    } else if (errno != EINTR) {
      throw Failure(Kind::kLineFailed, SystemReason(errno));
    }
  }
}

// Writes what is queued as the line takes it, then lets the driver send
// what it holds.
void PosixSerialPort::Flush(Clock::time_point deadline) {
  while (Drain(), !queue().Empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      throw Unsent();
    }
    pollfd watch{fd_, POLLOUT, 0};
    ::poll(&watch, 1, static_cast<int>(left.count()));
  }
  int unsent = 0;
  while (::ioctl(fd_, TIOCOUTQ, &unsent) == 0 && unsent > 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string PosixSerialPort::Advice(const SerialError& error) const {
  switch (error.kind()) {
    case Kind::kMissing:
      return MissingPortAdvice(
          ListSerialPorts(),
          "installa il pacchetto brenvale, la cui regola udev chiama /dev/COM4 un Arduino Uno, "
          "oppure aggiungi la regola della guida con gli id USB della scheda; poi scollega e "
          "ricollega la scheda");
    case Kind::kBusy:
      return BusyPortAdvice(ProgramsUsing(device()));
    case Kind::kAccessDenied:
      if (const std::string group = OwningGroup(device()); !group.empty()) {
        return AccessDeniedAdvice(group, UserName());
      }
      return {};
    default:
      return {};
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
}

}  // namespace brenvale
