#include "port_lock.h"

#include "port_claim.h"
#include "port_reports.h"
#include "system_message.h"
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

std::shared_ptr<const PortLock> LockPort(const std::string& port) {
  std::string holder;
  HANDLE claim = ClaimPort(
      WideFromUtf8(port),
      "brenvale-carica-sketch (PID " + std::to_string(GetCurrentProcessId()) + ")", &holder);
  if (claim != nullptr) {
    return std::make_shared<ClaimLock>(claim);
  }
  if (!holder.empty()) {
    throw UploadFailure(BusyPortReport(port, "", {holder}));
  }
  return nullptr;  // the system would not make it: nothing to honour either
}

}  // namespace brenvale::upload
