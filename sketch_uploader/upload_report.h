#pragma once

#include <string>

namespace brenvale::upload {

// The Italian report of an avrdude run that failed on the port at that
// speed: what happened, what to try, and avrdude's own words.
std::string AvrdudeFailureReport(const std::string& output, int exitStatus, const std::string& port,
                                 unsigned baud);

// For a machine without avrdude.
std::string AvrdudeMissingReport();

}  // namespace brenvale::upload
