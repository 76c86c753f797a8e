#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "port_advice.h"

namespace brenvale {

// The serial ports that Linux has, from sysfs under root (normally /sys):
// each tty of class/tty that belongs to a device, with the USB ids of the
// USB device above it. The built-in UARTs that the kernel registers whether
// or not they exist (platform devices) are left out.
std::vector<SerialPortInfo> ListSerialPorts(const std::filesystem::path& sysfsRoot = "/sys");

// The programs that have the device open, as "name (PID n)", found in
// procRoot (normally /proc) as fuser finds them; only those the user may see.
std::vector<std::string> ProgramsUsing(const std::string& device,
                                       const std::filesystem::path& procRoot = "/proc");

// "brenvale-carica-sketch (PID 42)": the process's program by its whole
// name, which /proc/PID/comm cuts to 15 characters; "un programma" for one
// that has gone.
std::string ProgramWithPid(pid_t pid, const std::filesystem::path& procRoot = "/proc");

// The name of the group that owns the device, or "" when it cannot be seen.
std::string OwningGroup(const std::string& device);

// The name the user logs in with.
std::string UserName();

}  // namespace brenvale
