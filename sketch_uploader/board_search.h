#pragma once

#include <optional>
#include <string>

#include "port_advice.h"

namespace brenvale::upload {

// The port that the board is on, and how the loader came to it.
struct BoardPort {
  std::string path;     // "/dev/COM4", "/dev/ttyACM0", "COM3"
  std::string foundAs;  // "COM4", "Arduino Uno", ... ; empty for a port the user named
  std::optional<UsbId> usb;
};

// The port the user named, else COM4 when it exists, else the one port that
// the system's listing shows as an Arduino. Throws UploadFailure, with the
// serial ports there are, when there is no such port or more than one.
BoardPort FindBoard(const std::string& named);

// "/dev/COM4 (COM4)", "COM3 (Arduino Uno)", "COM4": the port and what it is.
std::string Where(const BoardPort& board);

}  // namespace brenvale::upload
