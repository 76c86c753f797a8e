#pragma once

#include <memory>
#include <string>

// The loader's claim on the board's port for one upload, taken before the
// port is checked and held until avrdude has ended, without opening the
// port (an open resets the board): unix/port_lock.cpp, the port's UUCP lock
// in /run/lock (serial/unix/uucp_lock.h), which Brenvale and other serial
// programs honour and take; windows/port_lock.cpp, the port's claim
// (serial/windows/port_claim.h), which Brenvale also takes.
namespace brenvale::upload {

class PortLock {
 public:
  virtual ~PortLock() = default;
};

// Takes the port's lock, released when the last copy goes; nullptr where
// the system lets no lock be taken and none can be read. Throws
// UploadFailure, naming the program that holds it, when another has it.
std::shared_ptr<const PortLock> LockPort(const std::string& port);

}  // namespace brenvale::upload
