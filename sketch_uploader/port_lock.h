#pragma once

#include <memory>
#include <string>

// The loader's claim on the board's port for one upload, taken before the
// port is checked and held until avrdude has ended, without opening the
// port (an open resets the board): unix/port_lock.cpp, the UUCP-style lock
// in /run/lock that other serial programs honour; windows/port_lock.cpp, a
// named kernel object per port.
namespace brenvale::upload {

class PortLock {
 public:
  virtual ~PortLock() = default;
};

// Takes the port's lock, released when the last copy goes. Throws
// UploadFailure, naming the program that holds it, when another has it.
std::shared_ptr<const PortLock> LockPort(const std::string& port);

}  // namespace brenvale::upload
