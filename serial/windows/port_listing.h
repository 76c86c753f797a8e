#pragma once

#include <vector>

#include "port_advice.h"

namespace brenvale {

// The COM ports that Windows has: those of the Ports device class, with the
// USB ids of their hardware, and any others in HARDWARE\DEVICEMAP\SERIALCOMM.
// In the order of their numbers.
std::vector<SerialPortInfo> ListSerialPorts();

}  // namespace brenvale
