#pragma once

#include <string>

namespace brenvale {

// Where COM<port> is on Linux: /dev/COM<port> when that name exists (a udev
// rule can give a board that name), else the port-th built-in UART,
// /dev/ttyS<port-1>.
std::string ComPortPath(int port);

}  // namespace brenvale
