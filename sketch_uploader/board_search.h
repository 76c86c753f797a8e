#pragma once

#include <string>

namespace brenvale::upload {

// The port that the board is on, and how the tool came to it.
struct BoardPort {
  std::string path;     // "/dev/COM4", "/dev/ttyACM0"
  std::string foundAs;  // "COM4", "Arduino Uno", ... ; empty for a port the user named
};

// The port the user named, else /dev/COM4 when it exists, else the one port
// that the system's listing shows as an Arduino. Throws UploadFailure, with
// the serial ports there are, when there is no such port or more than one.
BoardPort FindBoard(const std::string& named);

// Throws UploadFailure when another program holds the port or the user may
// not open it, naming the holders or the group.
void CheckPortIsFree(const std::string& path);

}  // namespace brenvale::upload
