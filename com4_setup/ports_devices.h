#pragma once

#include <optional>
#include <string>
#include <vector>

#include "port_advice.h"
#include "setupapi_include.h"

namespace brenvale::com4_setup {

// A device of the Ports class that is plugged in now, as SetupAPI has it.
struct PortDevice {
  SP_DEVINFO_DATA data{};
  std::wstring id;        // its instance id: USB\VID_2341&PID_0043\85734323...
  std::wstring name;      // as Device Manager lists it: "Arduino Uno (COM5)"
  std::wstring portName;  // "COM5", or "" where it has none
  std::optional<UsbId> usb;
};

// The devices of the Ports class that are plugged in now.
class PortsDevices {
 public:
  PortsDevices();  // throws SetupFailure
  ~PortsDevices();
  PortsDevices(const PortsDevices&) = delete;
  PortsDevices& operator=(const PortsDevices&) = delete;

  std::vector<PortDevice>& devices() { return devices_; }
  HDEVINFO set() const { return set_; }
  // The one with this instance id, whatever its case, or nullptr.
  PortDevice* Find(const std::wstring& id);
  // Writes the device's PortName, and nothing else of it.
  void WritePortName(PortDevice& device, const std::wstring& portName);

 private:
  HDEVINFO set_ = INVALID_HANDLE_VALUE;
  std::vector<PortDevice> devices_;
};

// The name of a device plugged in now of any class, "" for none: for a
// device that is not a port.
std::wstring PresentDeviceName(const std::wstring& id);

}  // namespace brenvale::com4_setup
