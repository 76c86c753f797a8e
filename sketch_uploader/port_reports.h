#pragma once

#include <string>
#include <vector>

namespace brenvale::upload {

// "Impossibile usare la porta ...": for a port that other programs hold,
// with the system's reason where it gave one and the holders as the system
// names them, and what to do, as the program's own report says it.
std::string BusyPortReport(const std::string& port, const std::string& reason,
                           const std::vector<std::string>& holders);

}  // namespace brenvale::upload
