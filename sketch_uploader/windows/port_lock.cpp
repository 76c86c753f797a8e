#include "port_lock.h"

#include "port_claim.h"
#include "port_name.h"
#include "port_reports.h"
#include "upload_failure.h"

namespace brenvale::upload {
namespace {

// The claim's handle, which the system drops with this program if need be.
class ClaimLock : public PortLock {
 public:
  explicit ClaimLock(HANDLE claim) : claim_(claim) {}
  ~ClaimLock() override { CloseHandle(claim_); }
  ClaimLock(const ClaimLock&) = delete;
  ClaimLock& operator=(const ClaimLock&) = delete;

 private:
  HANDLE claim_;
};

}  // namespace

// A claim that cannot be made counts as another's: the loader never goes on
// without one. Only a port that is not COMn has none.
std::shared_ptr<const PortLock> LockPort(const std::string& port) {
  const unsigned number = ComPortNumber(port);
  if (number == 0) {
    return nullptr;
  }
  PortClaim claim = ClaimPort(
      number, "brenvale-carica-sketch (PID " + std::to_string(GetCurrentProcessId()) + ")");
  if (claim.handle == nullptr) {
    throw UploadFailure(BusyPortReport(port, "", {claim.holder}));
  }
  return std::make_shared<ClaimLock>(claim.handle);
}

}  // namespace brenvale::upload
