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
  // Its physical device object's name (\\Device\\USBPDO-4), "" where the
  // system does not say.
  std::wstring PhysicalDeviceObject(PortDevice& device);
  // Writes the device's PortName, and nothing else of it.
  void WritePortName(PortDevice& device, const std::wstring& portName);

 private:
  HDEVINFO set_ = INVALID_HANDLE_VALUE;
  std::vector<PortDevice> devices_;
};

// The name of a device plugged in now of any class, "" for none: for a
// device that is not a port.
std::wstring PresentDeviceName(const std::wstring& id);

// A device plugged in now, of any class, whose PortName is a given name.
struct PortHolder {
  std::wstring id;
  std::wstring name;       // as Device Manager lists it
  bool isPort = false;     // of the Ports class, under "Porte (COM e LPT)"
  std::wstring className;  // its class as Device Manager names it, "" unknown
};

// The first device plugged in now, of any class, but the one with the
// given instance id, whose PortName is portName, whatever its case (a modem
// too has a PortName).
std::optional<PortHolder> PresentHolderOf(const std::wstring& portName,
                                          const std::wstring& exceptId);

// Whether two names are the same, whatever their case, as Windows compares
// device ids and port names.
bool SameName(const std::wstring& a, const std::wstring& b);

}  // namespace brenvale::com4_setup
