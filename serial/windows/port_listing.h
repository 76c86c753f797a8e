#pragma once

#include <optional>
#include <vector>

#include "port_advice.h"

namespace brenvale {

// The COM ports that Windows has: those of the Ports device class, with the
// USB ids of their hardware, and any others in HARDWARE\DEVICEMAP\SERIALCOMM.
// In the order of their numbers.
std::vector<SerialPortInfo> ListSerialPorts();

// The devices that Windows sees, with the USB ids of a board that the
// report knows, but that have no COM port: no driver, or not one of the
// Ports class. Each with its entry as Device Manager lists it.
std::vector<SerialPortInfo> ListBoardsWithoutDriver();

// The USB ids in a device's hardware ids (a list of strings such as
// USB\VID_2341&PID_0043&REV_0001, each ended by a null), if any.
std::optional<UsbId> UsbIdOfHardwareIds(const wchar_t* ids);

}  // namespace brenvale
