#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "port_advice.h"

namespace brenvale::upload {

// Why the sketch could not be uploaded, as a report in its parts: what is
// wrong, the one thing to do, the details (the system's reason, avrdude's
// own words) and, for a terminal only, a command to type. The window and
// the command each show the parts their own way; what() is the command's
// text.
class UploadFailure : public std::runtime_error {
 public:
  explicit UploadFailure(PortReport report)
      : std::runtime_error(ReportText(report)), report_(std::move(report)) {}
  UploadFailure(std::string problem, std::string action, std::string details = {},
                std::string command = {})
      : UploadFailure(PortReport{.problem = std::move(problem),
                                 .action = std::move(action),
                                 .details = std::move(details),
                                 .command = std::move(command)}) {}
  const PortReport& Report() const { return report_; }

 private:
  PortReport report_;
};

}  // namespace brenvale::upload
