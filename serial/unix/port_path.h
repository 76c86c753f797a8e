#pragma once

#include <filesystem>
#include <string>

namespace brenvale {

// Where COM<port> is on Linux: /dev/COM<port> when that name exists (a udev
// rule can give a board that name), else the port-th built-in UART,
// /dev/ttyS<port-1>, where a UART stands behind it. The kernel makes the
// ttyS nodes whether or not there is one; without one (sysfs gives its type
// as 0, PORT_UNKNOWN) the answer is /dev/COM<port>, which does not exist, so
// that opening it tells of a missing port, not of a node the user may not
// open.
std::string ComPortPath(int port);

// The same, in a device folder and a sysfs tree of the caller's.
std::string ComPortPath(int port, const std::filesystem::path& devRoot,
                        const std::filesystem::path& sysfsRoot);

}  // namespace brenvale
