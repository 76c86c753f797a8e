#pragma once

#include <optional>
#include <string>
#include <vector>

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

// The reports of a search that finds no board to load, with the serial
// ports there are: for a port that the user named and that cannot be used
// (what is wrong with it, the system's reason), for more than one board,
// and for none.
PortReport NamedPortReport(const std::string& named, const std::string& what,
                           const std::string& reason, const std::vector<SerialPortInfo>& ports);
PortReport SeveralBoardsReport(const std::vector<SerialPortInfo>& boards);
PortReport NoBoardFoundReport(const std::vector<SerialPortInfo>& ports);

// "/dev/ttyACM0 (Arduino Uno)", "COM3 (Arduino Uno)", "COM4", "/dev/COM4": the
// port and what it is, where its name does not say it already.
std::string Where(const BoardPort& board);

}  // namespace brenvale::upload
