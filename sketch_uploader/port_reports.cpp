#include "port_reports.h"

#include "port_advice.h"

namespace brenvale::upload {

std::string BusyPortReport(const std::string& port, const std::string& reason,
                           const std::vector<std::string>& holders) {
  return "Impossibile usare la porta " + port + (reason.empty() ? "" : " (" + reason + ")") +
         ": la porta è già usata da un altro programma.\n" + BusyPortAdvice(holders);
}

std::string NoDriverBoardReport(const SerialPortInfo& board) {
  return ReportText(NoDriverReport(board));
}

}  // namespace brenvale::upload
