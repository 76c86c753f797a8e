#include "port_reports.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "system_ports.h"

namespace brenvale::upload {
namespace {

bool IsModemManager(const std::string& holder) { return holder.starts_with("ModemManager ("); }

std::string UsbIds(const UsbId& id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", id.vendor & 0xFFFFU, id.product & 0xFFFFU);
  return text;
}

// The Uno's USB chip calls its port a modem, so ModemManager, which comes
// with NetworkManager, opens the board's port whenever it appears; a udev
// rule keeps it off.
PortReport ModemManagerReport(const std::string& problem, const std::optional<UsbId>& board) {
  const std::string why =
      "ModemManager, il servizio dei modem, prova con comandi AT ogni porta che sembra un modem, "
      "come quella della scheda: per qualche secondo la tiene occupata e fa ripartire la scheda. ";
  if (board && IsArduinoUno(*board)) {
    return {problem, "Scollega e ricollega la scheda, poi prova di nuovo.",
            why +
                "La regola udev del pacchetto brenvale glielo impedisce per un Arduino Uno, da "
                "quando la scheda viene ricollegata; senza il pacchetto, va installato."};
  }
  if (board) {
    return {.problem = problem,
            .action = AskTheTeacher("aggiungere la regola udev della scheda"),
            .details = why +
                       "Glielo impedisce una regola udev con gli identificativi USB della "
                       "scheda, " +
                       UsbIds(*board) + ".",
            .command = "La regola si scrive con i diritti di amministratore:\n    echo '" +
                       UdevRuleLine(*board) +
                       "' | sudo tee /etc/udev/rules.d/70-brenvale-scheda.rules\n"
                       "    sudo udevadm control --reload\n"
                       "Poi scollega e ricollega la scheda."};
  }
  return {problem, AskTheTeacher("aggiungere la regola udev della scheda"),
          why +
              "Glielo impedisce una regola udev con gli identificativi USB della scheda. Per un "
              "Arduino Uno basta quella del pacchetto brenvale: scollega e ricollega la scheda."};
}

}  // namespace

std::string AskTheTeacher(const std::string& toDo) {
  return "Chiedi all'insegnante (o al tecnico della scuola) di " + toDo + ": lo spiega " + kGuide +
         ", capitolo 3.";
}

std::string SystemReasonLine(const std::string& reason) {
  return reason.empty() ? std::string() : "Motivo indicato dal sistema: " + reason + ".";
}

std::string WithMore(std::string details, const std::string& more) {
  if (!details.empty() && !more.empty()) {
    details += "\n\n";
  }
  return details + more;
}

PortReport BusyPortReport(const std::string& port, const std::string& reason,
                          const std::vector<std::string>& holders,
                          const std::optional<UsbId>& board) {
  const std::string used = "Impossibile usare la porta " + port + ": la porta è già usata da ";
  if (holders.empty()) {
    return {used + "un altro programma.",
            "Chiudi il programma che usa la porta, poi prova di nuovo.",
            WithMore("Può essere, per esempio, il monitor seriale dell'IDE Arduino o Brenvale.",
                     SystemReasonLine(reason))};
  }
  std::vector<std::string> others;
  std::copy_if(holders.begin(), holders.end(), std::back_inserter(others),
               [](const std::string& holder) { return !IsModemManager(holder); });
  const std::string problem = used + Joined(holders) + ".";
  const std::string those = others.size() == 1 ? "quel programma" : "quei programmi";
  if (others.size() == holders.size()) {
    return {problem, "Chiudi " + those + ", poi prova di nuovo.", SystemReasonLine(reason)};
  }
  PortReport report = ModemManagerReport(problem, board);
  if (!others.empty()) {
    report.details +=
        "\nLa porta è usata anche da " + Joined(others) + ": chiudi anche " + those + ".";
  }
  report.details = WithMore(report.details, SystemReasonLine(reason));
  return report;
}

PortReport DeniedPortReport(const std::string& port, const std::string& reason,
                            const std::string& group, const std::string& user) {
  const std::string problem = "Impossibile usare la porta " + port + ": accesso negato alla porta.";
  const std::string system = SystemReasonLine(reason);
  const std::string package =
      "La regola udev del pacchetto brenvale lascia usare un Arduino Uno all'utente della "
      "sessione aperta.";
  if (group.empty()) {
    return {problem, AskTheTeacher("darti accesso alla porta"), WithMore(package, system)};
  }
  // Joining root's group would give the user far more than the port.
  if (group == "root") {
    return {problem, AskTheTeacher("darti accesso alla porta"),
            WithMore("La porta appartiene al gruppo root, quello dell'amministratore: il tuo "
                     "utente non va aggiunto a quel gruppo. " +
                         package,
                     system)};
  }
  return {.problem = problem,
          .action = AskTheTeacher("aggiungere il tuo utente al gruppo " + group),
          .details = WithMore("La porta appartiene al gruppo " + group +
                                  ": può usarla chi fa parte del gruppo, dopo essere rientrato "
                                  "nella sessione. " +
                                  package,
                              system),
          .command = "Il comando, per chi ha i diritti di amministratore:\n    sudo usermod -aG " +
                     group + " " + user + "\nPoi esci dalla sessione e rientra."};
}

}  // namespace brenvale::upload
