#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

namespace brenvale {

// A serial device's UUCP lock, as serial programs on Linux take and honour
// it (minicom and the like, Brenvale and its sketch loader): the file
// LCK..ttyACM0 in /run/lock, named for the device's own name whatever link
// it was opened by, holding its holder's pid as HDB UUCP writes it
// ("%10d\n"). Taken without opening the device, which would reset the
// board. A lock whose holder has gone is stale: it is retired under an
// flock on it, so that of two programs that find it only one retires it,
// and never a lock just made in its place. One object per device and
// process.
class UucpLock {
 public:
  static constexpr const char* kFolder = "/run/lock";

  enum class Outcome {
    kTaken,     // this program's, until Release
    kHeld,      // another program's, whom Holder() names
    kNotTaken,  // nobody's that can be read, but the folder may not be
                // written, or a stale lock there may not be retired (or
                // there is no such device): there is no lock
  };

  // Where the tests step in: between the look at a stale lock and its
  // retiring, and for the name of the file made to be linked as the lock.
  struct Seams {
    std::function<void()> beforeRetire;
    std::function<std::string()> temporaryName;
  };

  explicit UucpLock(const std::string& device, std::filesystem::path folder = kFolder,
                    Seams seams = {});
  ~UucpLock() { Release(); }
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  Outcome Take();
  // Removes the lock if this program has it.
  void Release() noexcept;

  // After kHeld: "brenvale (PID 42)", "un altro programma" for a lock still
  // being written, "chi ha creato /run/lock/LCK..ttyACM0" for something at
  // its name that is no lock file or cannot be read.
  const std::string& Holder() const { return holder_; }
  // /run/lock/LCK..ttyACM0; empty for a device that does not exist.
  const std::filesystem::path& File() const { return file_; }

 private:
  enum class Linked { kOurs, kExists, kCannotWrite };
  enum class Retired { kLookAgain, kBeingRetired, kForbidden };
  struct Look;

  Linked Link();
  std::string TemporaryName() const;
  Retired Retire(const Look& stale) const;

  std::filesystem::path folder_;
  std::filesystem::path file_;
  Seams seams_;
  std::string holder_;
  int ownFd_ = -1;  // the lock file that this program linked, while it holds it
  struct stat own_ = {};
};

}  // namespace brenvale
