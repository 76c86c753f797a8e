#include "port_reports.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "port_advice.h"
#include "port_listing.h"

namespace brenvale::upload {

std::string SystemReason(int error) { return std::system_category().message(error); }

std::vector<std::string> OtherProgramsUsing(const std::string& path) {
  std::vector<std::string> holders = ProgramsUsing(path);
  const std::string self = "(PID " + std::to_string(::getpid()) + ")";
  std::erase_if(holders, [&self](const std::string& holder) { return holder.ends_with(self); });
  return holders;
}

std::string BusyPortReport(const std::string& path, const std::vector<std::string>& holders) {
  std::string report = "Impossibile usare la porta " + path + " (" + SystemReason(EBUSY) +
                       "): la porta è già in uso da un altro programma.\n";
  if (!holders.empty()) {
    report += "La porta è usata da: " + Joined(holders) + ".\n";
  }
  return report + "Chiudi " +
         (holders.size() == 1 ? "quel programma" : "il programma che usa la porta") +
         " (Brenvale stesso, o il monitor seriale dell'IDE Arduino, tiene occupata la porta) "
         "e prova di nuovo.";
}

std::string AccessDeniedReport(const std::string& path, int error) {
  std::string report = "Impossibile usare la porta " + path + " (" + SystemReason(error) +
                       "): accesso negato alla porta.";
  if (const std::string group = OwningGroup(path); !group.empty()) {
    report += '\n';
    report += AccessDeniedAdvice(group, UserName());
  }
  return report;
}

}  // namespace brenvale::upload
