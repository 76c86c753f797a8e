#pragma once

#include <string>
#include <vector>

namespace brenvale::upload {

// "Impossibile usare la porta ..." with the system's reason for errno, for a
// port that other programs hold (named as ProgramsUsing names them).
std::string BusyPortReport(const std::string& path, const std::vector<std::string>& holders);
// The same for a port the user may not open, with the group that grants it.
std::string AccessDeniedReport(const std::string& path, int error);

// The programs other than this one that have the device open.
std::vector<std::string> OtherProgramsUsing(const std::string& path);

std::string SystemReason(int error);

}  // namespace brenvale::upload
