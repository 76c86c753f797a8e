#include "port_lock.h"

#include "port_reports.h"
#include "upload_failure.h"
#include "uucp_lock.h"

namespace brenvale::upload {
namespace {

class UucpPortLock : public PortLock {
 public:
  explicit UucpPortLock(const std::string& port) : lock(port) {}
  UucpLock lock;
};

}  // namespace

// Where the lock folder may not be written, avrdude's open of the port is
// all there is, and nothing is said of a lock.
std::shared_ptr<const PortLock> LockPort(const std::string& port) {
  auto lock = std::make_shared<UucpPortLock>(port);
  switch (lock->lock.Take()) {
    case UucpLock::Outcome::kTaken:
      return lock;
    case UucpLock::Outcome::kHeld:
      throw UploadFailure(BusyPortReport(port, "", {lock->lock.Holder()}));
    case UucpLock::Outcome::kNotTaken:
      break;
  }
  return nullptr;
}

}  // namespace brenvale::upload
