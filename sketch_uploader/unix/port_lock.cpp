#include "port_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "port_reports.h"
#include "upload_failure.h"

namespace brenvale::upload {
namespace {

namespace fs = std::filesystem;

const fs::path kLockFolder = "/run/lock";

// "LCK..ttyACM0" for /dev/COM4 when that is ttyACM0: the device's real
// name under /dev, a slash in it as an underscore (LCK..pts_3).
fs::path LockFile(const std::string& port) {
  std::error_code error;
  const fs::path real = fs::canonical(port, error);
  std::string name = (error ? fs::path(port) : real).lexically_relative("/dev").string();
  if (name.empty() || name.starts_with("..")) {
    name = (error ? fs::path(port) : real).filename().string();
  }
  for (char& c : name) {
    c = c == '/' ? '_' : c;
  }
  return kLockFolder / ("LCK.." + name);
}

// The pid in a lock file, as HDB UUCP writes it ("%10d\n"); 0 for none.
pid_t LockHolder(const fs::path& file) {
  std::ifstream in(file);
  long pid = 0;
  return in >> pid && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string Described(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return (name.empty() ? "un programma" : name) + " (PID " + std::to_string(pid) + ")";
}

class UucpLock : public PortLock {
 public:
  explicit UucpLock(fs::path file) : file_(std::move(file)) {}
  ~UucpLock() override {
    if (LockHolder(file_) == ::getpid()) {
      std::error_code ignored;
      fs::remove(file_, ignored);
    }
  }
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

 private:
  fs::path file_;
};

// Links a file with this program's pid in as the lock, which is atomic:
// true once it is ours, false when another's is there.
bool Link(const fs::path& lock, int& error) {
  const fs::path own = kLockFolder / ("LTMP." + std::to_string(::getpid()));
  {
    std::ofstream out(own, std::ios::trunc);
    char line[16];
    std::snprintf(line, sizeof line, "%10d\n", static_cast<int>(::getpid()));
    out << line;
    if (!out.flush()) {
      error = EACCES;
      return false;
    }
  }
  const bool linked = ::link(own.c_str(), lock.c_str()) == 0;
  error = linked ? 0 : errno;
  ::unlink(own.c_str());
  return linked;
}

}  // namespace

std::shared_ptr<const PortLock> LockPort(const std::string& port) {
  const fs::path lock = LockFile(port);
  for (int attempt = 0; attempt < 2; ++attempt) {
    int error = 0;
    if (Link(lock, error)) {
      return std::make_shared<UucpLock>(lock);
    }
    if (error != EEXIST) {
      return nullptr;  // no lock folder this program may write: nothing to honour either
    }
    const pid_t holder = LockHolder(lock);
    if (holder != 0 && holder != ::getpid() && Alive(holder)) {
      throw UploadFailure(BusyPortReport(port, "", {Described(holder)}));
    }
    std::error_code ignored;
    fs::remove(lock, ignored);  // left by a program that is gone
  }
  return nullptr;
}

}  // namespace brenvale::upload
