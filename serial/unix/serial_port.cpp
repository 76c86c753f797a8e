#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "port_listing.h"
#include "port_path.h"
#include "system_message.h"
#include "termios_settings.h"

namespace brenvale {
namespace {

using Kind = SerialError::Kind;

// The system's words for errno's code, and the code.
SystemReason ReasonFor(int error) {
  return {SystemWords(error), static_cast<unsigned long>(error)};
}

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
  return std::make_unique<PosixSerialPort>([](int port) { return ComPortPath(port); });
}

PosixSerialPort::PosixSerialPort(PathForPort pathForPort, std::chrono::milliseconds startupHold,
                                 std::filesystem::path sysfsRoot, std::filesystem::path lockFolder,
                                 std::filesystem::path packageRule)
    : SystemSerialPort(startupHold),
      pathForPort_(std::move(pathForPort)),
      sysfsRoot_(std::move(sysfsRoot)),
      lockFolder_(std::move(lockFolder)),
      packageRule_(std::move(packageRule)) {}

PosixSerialPort::~PosixSerialPort() { PosixSerialPort::Release(); }

void PosixSerialPort::Acquire(const LineSettings& settings) {
  TakeLock();
  OpenDevice(device());
  TakeExclusiveUse();
  ApplySettings(settings);
}

// Where the lock folder may not be written, the port's own exclusive open
// is all there is, and nothing is said of a lock.
void PosixSerialPort::TakeLock() {
  lockHolder_.clear();
  lock_ = std::make_unique<UucpLock>(device(), lockFolder_);
  if (lock_->Take() == UucpLock::Outcome::kHeld) {
    lockHolder_ = lock_->Holder();
    throw Failure(Kind::kBusy, "la porta è bloccata dal file " + lock_->File().string());
  }
}

void PosixSerialPort::OpenDevice(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw Failure(OpenFailureKind(error), ReasonFor(error));
  }
  if (::tcgetattr(fd, &original_) != 0) {
    const int error = errno;
    ::close(fd);
    throw Failure(OpenFailureKind(error), ReasonFor(error));
  }
  fd_ = fd;
}

// A lock for programs that cooperate through flock, TIOCEXCL for those that
// simply open the device.
void PosixSerialPort::TakeExclusiveUse() {
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    throw Failure(error == EWOULDBLOCK ? Kind::kBusy : Kind::kOpenFailed, ReasonFor(error));
  }
  if (::ioctl(fd_, TIOCEXCL) != 0) {
    const int error = errno;
    throw Failure(Kind::kOpenFailed, ReasonFor(error));
  }
  exclusive_ = true;
}

void PosixSerialPort::ApplySettings(const LineSettings& settings) {
  termios wanted = original_;
  if (std::string why = MakeRawSettings(settings, wanted); !why.empty()) {
    throw Failure(Kind::kSettingsRefused, why);
  }
  if (::tcsetattr(fd_, TCSANOW, &wanted) != 0) {
    const int error = errno;
    throw Failure(Kind::kSettingsRefused, ReasonFor(error));
  }
  termios actual{};
  if (::tcgetattr(fd_, &actual) != 0) {
    const int error = errno;
    throw Failure(Kind::kSettingsRefused, ReasonFor(error));
  }
  if (std::string why = CompareSettings(wanted, actual); !why.empty()) {
    throw Failure(Kind::kSettingsRefused, why);
  }
}

std::size_t PosixSerialPort::HandOver(std::string_view bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const ssize_t written = ::write(fd_, bytes.data() + taken, bytes.size() - taken);
    if (written >= 0) {
      taken += static_cast<std::size_t>(written);
      continue;
    }
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      break;
    }
    if (error != EINTR) {
      throw Failure(Kind::kLineFailed, ReasonFor(error));
    }
  }
  return taken;
}

std::size_t PosixSerialPort::InDriver() {
  int unsent = 0;
  if (::ioctl(fd_, TIOCOUTQ, &unsent) != 0) {
    const int error = errno;
    throw Failure(Kind::kLineFailed, ReasonFor(error));
  }
  return unsent > 0 ? static_cast<std::size_t>(unsent) : 0;
}

void PosixSerialPort::AwaitRoom(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd watch{fd_, POLLOUT, 0};
  if (::poll(&watch, 1, static_cast<int>(left.count() > 0 ? left.count() : 0)) < 0 &&
      errno != EINTR) {
    const int error = errno;
    throw Failure(Kind::kLineFailed, ReasonFor(error));
  }
}

void PosixSerialPort::Discard() noexcept {
  if (fd_ >= 0) {
    ::tcflush(fd_, TCOFLUSH);
  }
}

// The lock goes last, once the port is closed.
void PosixSerialPort::Release() noexcept {
  if (fd_ >= 0) {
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
  lock_.reset();
}

std::vector<SerialPortInfo> PosixSerialPort::ListPorts() const {
  return ListSerialPorts(sysfsRoot_);
}

Com4Way PosixSerialPort::HowToMakeCom4(const SerialPortInfo* board) const {
  return UdevWay(board, HasPackageRule());
}

bool PosixSerialPort::HasPackageRule() const {
  std::error_code error;
  return std::filesystem::exists(packageRule_, error);
}

// The lock's holder, who may not have the port open at this moment (the
// loader between its runs of avrdude), else the programs that have it open.
std::vector<std::string> PosixSerialPort::Holders() const {
  return lockHolder_.empty() ? ProgramsUsing(device()) : std::vector<std::string>{lockHolder_};
}

// /dev/COM4 is a link that udev made to the board's own tty.
std::optional<UsbId> PosixSerialPort::BoardIds() const {
  std::error_code error;
  const std::string tty = std::filesystem::canonical(device(), error).string();
  const std::vector<SerialPortInfo> ports = error ? std::vector<SerialPortInfo>() : ListPorts();
  const auto port = std::find_if(ports.begin(), ports.end(),
                                 [&tty](const SerialPortInfo& info) { return info.name == tty; });
  return port != ports.end() ? port->usb : std::nullopt;
}

PortReport PosixSerialPort::AccessAdvice() const {
  const std::string group = OwningGroup(device());
  return group.empty() ? PortReport{} : ReportOfForbiddenPort(group, UserName(), HasPackageRule());
}

}  // namespace brenvale
