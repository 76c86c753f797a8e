#pragma once

#include <stdexcept>
#include <string>

#include "setupapi_include.h"

namespace brenvale::com4_setup {

// A step that the system refused: what it was, and the system's reason.
class SetupFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The steps of a new port number that only real Windows can take: the COM
// name database (msports' ComDB functions, which abort a process under
// Wine) and the device's restart (DIF_PROPERTYCHANGE, which Wine fails).
// The tests put their own in place of these.
class PortNumberSteps {
 public:
  virtual ~PortNumberSteps() = default;
  // Whether the database has the number in use, by a device present or not.
  virtual bool InUse(unsigned number) = 0;
  // Marks the number in use; already in use is no failure.
  virtual void Claim(unsigned number) = 0;
  virtual void Release(unsigned number) = 0;
  // Restarts the device, so that its driver takes the name in its PortName,
  // and waits a while for the port to be there by that number; false where
  // the system wants the device replugged for that.
  virtual bool Restart(HDEVINFO devices, SP_DEVINFO_DATA& device, unsigned number) = 0;
  // The device object that a port's name ("COM4") stands for now
  // (QueryDosDevice), "" for none.
  virtual std::wstring PortTarget(const std::wstring& name) = 0;
};

// The real steps, with the documented calls: ComDBOpen, ComDBClaimPort,
// ComDBReleasePort and ComDBClose from msports.dll, and SetupAPI's
// DIF_PROPERTYCHANGE with DICS_PROPCHANGE; then a wait for the new name.
class SystemPortNumberSteps : public PortNumberSteps {
 public:
  SystemPortNumberSteps();
  ~SystemPortNumberSteps() override;
  SystemPortNumberSteps(const SystemPortNumberSteps&) = delete;
  SystemPortNumberSteps& operator=(const SystemPortNumberSteps&) = delete;

  bool InUse(unsigned number) override;
  void Claim(unsigned number) override;
  void Release(unsigned number) override;
  bool Restart(HDEVINFO devices, SP_DEVINFO_DATA& device, unsigned number) override;
  std::wstring PortTarget(const std::wstring& name) override;

 private:
  void* Database();

  HMODULE msports_ = nullptr;
  void* database_ = nullptr;  // HCOMDB, once opened
};

}  // namespace brenvale::com4_setup
