#pragma once

#include <string>

namespace brenvale {

// "COM4" for port 4.
inline std::string PortName(int port) { return "COM" + std::to_string(port); }

}  // namespace brenvale
