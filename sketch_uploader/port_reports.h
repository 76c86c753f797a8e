#pragma once

#include <string>
#include <vector>

#include "port_advice.h"

namespace brenvale::upload {

// "Impossibile usare la porta ...": for a port that other programs hold,
// with the system's reason where it gave one and the holders as the system
// names them, and what to do, as the program's own report says it.
std::string BusyPortReport(const std::string& port, const std::string& reason,
                           const std::vector<std::string>& holders);

// For a board that the system sees with no driver: that it is connected,
// its name in Device Manager, and what to install.
std::string NoDriverBoardReport(const SerialPortInfo& board);

}  // namespace brenvale::upload
