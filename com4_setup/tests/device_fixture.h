#pragma once

#include <string>

#include "setupapi_include.h"

namespace brenvale::testing {

// A device made in SetupAPI's database, as Wine keeps it in the test's
// prefix, and removed again with the fixture: of a class, with one hardware
// id, a name as Device Manager lists it and, for a port, a PortName.
class DeviceFixture {
 public:
  DeviceFixture(const GUID& deviceClass, std::wstring id, const std::wstring& hardwareId,
                const std::wstring& name, const std::wstring& portName);
  ~DeviceFixture();
  DeviceFixture(const DeviceFixture&) = delete;
  DeviceFixture& operator=(const DeviceFixture&) = delete;

  const std::wstring& id() const { return id_; }

  // Makes a device as the fixture does, and leaves it.
  static void Add(const GUID& deviceClass, const std::wstring& id, const std::wstring& hardwareId,
                  const std::wstring& name, const std::wstring& portName);
  // What the device's PortName holds now; "" for none.
  static std::wstring PortName(const std::wstring& id);
  // Removes the device of this id, if there is one.
  static void Remove(const std::wstring& id);

 private:
  std::wstring id_;
};

}  // namespace brenvale::testing
