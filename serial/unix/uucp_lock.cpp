#include "uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <thread>
#include <utility>

#include "file_text.h"
#include "held_locks.h"
#include "port_listing.h"

namespace brenvale {
namespace {

namespace fs = std::filesystem;

// How long a lock with no pid in it yet may be one that its maker is still
// writing (some make it with O_EXCL, then write it); an older one is left
// over from a program that died in between.
constexpr std::chrono::seconds kStillBeingWritten{10};

// How many times the lock is tried while it changes hands under this
// program, and how long to wait while another program retires it.
constexpr int kRounds = 8;
constexpr std::chrono::milliseconds kRetiring{10};

// The device's own name under /dev, as every program that locks it finds
// it, whatever link or bind mount it was opened by: a pseudo-terminal's from
// its number, another device's from sysfs, else from the path; "" for no
// device.
std::string DeviceName(const std::string& device) {
  struct stat info = {};
  if (::stat(device.c_str(), &info) != 0) {
    return {};
  }
  if (S_ISCHR(info.st_mode)) {
    const unsigned major = ::major(info.st_rdev);
    const unsigned minor = ::minor(info.st_rdev);
    if (major >= 136 && major <= 143) {  // the slaves of Unix98 pseudo-terminals
      return "pts/" + std::to_string((major - 136) * 256 + minor);
    }
    // The whole file, which holds no NUL: a line "DEVNAME=ttyACM0" among others.
    const std::string uevent = FirstLine(
        "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor) + "/uevent", '\0');
    const std::size_t at = ("\n" + uevent).find("\nDEVNAME=");
    if (at != std::string::npos) {
      std::string name = uevent.substr(at + 8, uevent.find('\n', at) - at - 8);
      if (!name.empty()) {
        return name;
      }
    }
  }
  std::error_code error;
  const fs::path real = fs::canonical(device, error);
  const std::string name = real.lexically_relative("/dev").string();
  return name.empty() || name.starts_with("..") ? real.filename().string() : name;
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// How long ago the file was last written, either way: a clock set back
// makes no lock young for ever.
std::chrono::nanoseconds Age(const struct stat& info) {
  timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto age = std::chrono::seconds(now.tv_sec - info.st_mtim.tv_sec) +
                   std::chrono::nanoseconds(now.tv_nsec - info.st_mtim.tv_nsec);
  return age < age.zero() ? -age : age;
}

// The pid that a lock holds, as HDB UUCP writes it ("%10d\n", which some
// programs follow with more) or in the binary form of older ones (its four
// bytes as the machine stores them); 0 for none. A text without its end of
// line counts only once it is no longer being written.
pid_t PidIn(std::string_view content, bool settled) {
  if (content.size() == 4 && content.find_first_not_of(" 0123456789") != std::string_view::npos) {
    std::int32_t pid = 0;  // text is never binary: its top byte would make a pid too big
    std::memcpy(&pid, content.data(), sizeof pid);
    return pid > 0 ? pid : 0;
  }
  if (!settled && content.find('\n') == std::string_view::npos) {
    return 0;
  }
  std::int64_t pid = 0;
  for (std::size_t at = content.find_first_not_of(" \t");
       at < content.size() && content[at] >= '0' && content[at] <= '9' && pid <= INT32_MAX; ++at) {
    pid = pid * 10 + (content[at] - '0');
  }
  return pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

// Whether the path names that very file, not one put there since.
bool IsAt(const fs::path& path, const struct stat& file) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0 && info.st_dev == file.st_dev &&
         info.st_ino == file.st_ino;
}

}  // namespace

// What is at the lock's name: a lock file, opened without following a link
// or waiting on anything (a FIFO, say), and judged; or anything else.
struct UucpLock::Look {
  enum class State { kGone, kLive, kStale, kBeingWritten, kNoLockFile };

  Look() = default;
  ~Look() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;

  // Reads the lock file open at fd again and judges it. A lock with this
  // program's pid is stale: an earlier process of that pid left it, for
  // each process takes a device's lock once.
  State Judge() {
    char content[64];
    const ssize_t got =
        ::fstat(fd, &info) == 0 ? ::pread(fd, content, sizeof content, 0) : ssize_t{-1};
    if (got < 0) {
      return State::kNoLockFile;
    }
    const bool settled = Age(info) >= kStillBeingWritten;
    pid = PidIn(std::string_view(content, static_cast<std::size_t>(got)), settled);
    if (pid == 0) {
      return settled ? State::kStale : State::kBeingWritten;
    }
    return pid != ::getpid() && Alive(pid) ? State::kLive : State::kStale;
  }

  void At(const fs::path& file) {
    struct stat named = {};
    if (::lstat(file.c_str(), &named) != 0) {
      // Where the folder may not be looked into, no lock can be read.
      state = errno == ENOENT || errno == EACCES ? State::kGone : State::kNoLockFile;
      return;
    }
    if (!S_ISREG(named.st_mode)) {
      state = State::kNoLockFile;
      return;
    }
    fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      state = errno == ENOENT ? State::kGone : State::kNoLockFile;
      return;
    }
    state = Judge();
    if (state != State::kNoLockFile && (!S_ISREG(info.st_mode) || !IsAt(file, info))) {
      state = State::kGone;  // changed while it was opened: look again
    }
  }

  State state = State::kGone;
  pid_t pid = 0;
  int fd = -1;
  struct stat info = {};
};

UucpLock::UucpLock(const std::string& device, std::filesystem::path folder, Seams seams)
    : folder_(std::move(folder)), seams_(std::move(seams)) {
  std::string name = DeviceName(device);
  for (char& c : name) {
    c = c == '/' ? '_' : c;  // LCK..pts_3
  }
  if (!name.empty()) {
    file_ = folder_ / ("LCK.." + name);
  }
}

UucpLock::Outcome UucpLock::Take() {
  if (ownFd_ >= 0) {
    return Outcome::kTaken;
  }
  holder_.clear();
  for (int round = 0; round < kRounds && !file_.empty(); ++round) {
    const Linked linked = Link();
    if (linked == Linked::kOurs) {
      return Outcome::kTaken;
    }
    Look look;
    look.At(file_);
    switch (look.state) {
      case Look::State::kLive:
        holder_ = ProgramWithPid(look.pid);
        return Outcome::kHeld;
      case Look::State::kBeingWritten:
        holder_ = "un altro programma";
        return Outcome::kHeld;
      case Look::State::kNoLockFile:
        holder_ = "chi ha creato " + file_.string();
        return Outcome::kHeld;
      case Look::State::kGone:
      case Look::State::kStale:
        break;
    }
    if (linked == Linked::kCannotWrite) {
      return Outcome::kNotTaken;  // nobody's, and this program can neither lock nor retire
    }
    if (look.state == Look::State::kStale) {
      if (seams_.beforeRetire) {
        seams_.beforeRetire();
      }
      switch (Retire(look)) {
        case Retired::kLookAgain:
          break;
        case Retired::kBeingRetired:
          std::this_thread::sleep_for(kRetiring);
          break;
        case Retired::kForbidden:
          return Outcome::kNotTaken;  // another user's, in a folder that keeps it theirs
      }
    }
  }
  if (file_.empty()) {
    return Outcome::kNotTaken;
  }
  holder_ = "un altro programma";  // it changed hands at every look
  return Outcome::kHeld;
}

// A file of this program's own, made where nobody can have put anything
// first and holding its pid, linked as the lock: the link is made whole or
// not at all.
UucpLock::Linked UucpLock::Link() {
  char line[16];
  const int length = std::snprintf(line, sizeof line, "%10d\n", static_cast<int>(::getpid()));
  for (int named = 0; named < 4; ++named) {
    const fs::path temporary = folder_ / TemporaryName();
    const int fd = ::open(temporary.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
      continue;  // a name taken: another one
    }
    if (fd < 0) {
      return Linked::kCannotWrite;
    }
    // Readable by all, whatever the umask: other programs read the pid.
    const bool written = ::write(fd, line, static_cast<std::size_t>(length)) == length &&
                         ::fchmod(fd, 0644) == 0 && ::fstat(fd, &own_) == 0;
    int error = EIO;
    if (written) {
      error = ::link(temporary.c_str(), file_.c_str()) == 0 ? 0 : errno;
    }
    ::unlink(temporary.c_str());
    if (error == 0) {
      ownFd_ = fd;
      WatchHeldLock(fd, file_.string());
      return Linked::kOurs;
    }
    ::close(fd);
    return error == EEXIST ? Linked::kExists : Linked::kCannotWrite;
  }
  return Linked::kCannotWrite;
}

// "LTMP." and 96 random bits: a name that nobody can plant anything at.
std::string UucpLock::TemporaryName() const {
  if (seams_.temporaryName) {
    return seams_.temporaryName();
  }
  unsigned char bytes[12] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t more = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (more > 0) {
      got += static_cast<std::size_t>(more);
    } else if (more < 0 && errno != EINTR) {
      break;
    }
  }
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string name = "LTMP.";
  for (const unsigned char byte : bytes) {
    name += kDigits[byte >> 4];
    name += kDigits[byte & 15];
  }
  return name;
}

// Retires a stale lock only while this program has an flock on it, and only
// if it is still the file at the lock's name and still stale: of programs
// that found it stale, one retires it, and none retires the lock that
// another then made in its place. It is moved aside and looked at there
// before it goes: a file that some other program put at the name meanwhile,
// knowing nothing of the flock, goes back. In a sticky folder, as
// /run/lock is, only its owner may retire a lock.
UucpLock::Retired UucpLock::Retire(const Look& stale) const {
  if (::flock(stale.fd, LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? Retired::kBeingRetired : Retired::kForbidden;
  }
  Look again;
  again.fd = ::dup(stale.fd);
  if (again.fd < 0 || !IsAt(file_, stale.info) || again.Judge() != Look::State::kStale) {
    return Retired::kLookAgain;
  }
  const fs::path aside = folder_ / TemporaryName();
  if (::rename(file_.c_str(), aside.c_str()) != 0) {
    return errno == ENOENT ? Retired::kLookAgain : Retired::kForbidden;
  }
  if (!IsAt(aside, stale.info)) {
    // Fails, rightly, over a lock made since; that one then stays.
    [[maybe_unused]] const int relinked = ::link(aside.c_str(), file_.c_str());
  }
  ::unlink(aside.c_str());
  return Retired::kLookAgain;
}

// The lock file is kept open while held, so that no other file can have
// its inode meanwhile: the one at the name is this program's only if it is
// that inode.
void UucpLock::Release() noexcept {
  if (ownFd_ < 0) {
    return;
  }
  ForgetHeldLock(ownFd_);
  if (IsAt(file_, own_)) {
    ::unlink(file_.c_str());
  }
  ::close(ownFd_);
  ownFd_ = -1;
}

}  // namespace brenvale
