#include "serial_error.h"

#include <utility>

namespace brenvale {
namespace {

using Kind = SerialError::Kind;

const char* Explanation(Kind kind) {
  switch (kind) {
    case Kind::kInvalidPort:
      return "Numero di porta non valido";
    case Kind::kInvalidSettings:
      return "Impostazioni della linea non valide";
    case Kind::kInvalidOutput:
      return "Carattere che non si può trasmettere sulla linea";
    default:
      return "Errore della porta seriale";
  }
}

// What is wrong and what to do, for a port of which nothing more is known;
// {} stands for the port.
PortReport KindReport(Kind kind) {
  const char* again = "Scollega e ricollega la scheda, poi avvia di nuovo Brenvale.";
  switch (kind) {
    case Kind::kMissing:
      return {"La porta {} non esiste su questo computer: la scheda Arduino non è collegata.",
              "Collega la scheda al computer con il cavo USB e avvia di nuovo Brenvale.", ""};
    case Kind::kBusy:
      return {"La porta {} è già usata da un altro programma.",
              "Chiudi il programma che usa la porta e avvia di nuovo Brenvale.", ""};
    case Kind::kAccessDenied:
      return {
          "Non hai il permesso di usare la porta {}.",
          "Chiedi all'insegnante (o al tecnico della scuola) di darti accesso alla porta: guida, "
          "capitolo 7.",
          ""};
    case Kind::kNotSerial:
      return {"{} non è una porta seriale: il nome è di un altro dispositivo.",
              "Assegna {} alla scheda Arduino come spiega la guida nel capitolo 4, poi avvia di "
              "nuovo Brenvale.",
              ""};
    case Kind::kSettingsRefused:
      return {"La porta {} non accetta le impostazioni della linea.", again, ""};
    case Kind::kOpenFailed:
      return {"La porta {} non si apre.", again, ""};
    case Kind::kLineFailed:
      return {"La scheda su {} non riceve più dati: forse è stata scollegata.",
              "Controlla il cavo USB, ricollega la scheda e avvia di nuovo Brenvale.", ""};
    case Kind::kLineStalled:
      return {"La scheda su {} ha smesso di ricevere dati: gli ultimi valori non le sono arrivati.",
              "Scollega e ricollega la scheda, avvia di nuovo Brenvale e invia di nuovo il valore.",
              ""};
    case Kind::kNotOpen:
      return {"La porta {} non è aperta.", "Avvia di nuovo Brenvale.", ""};
    case Kind::kAlreadyOpen:
      return {"La porta {} è già aperta.", "Avvia di nuovo Brenvale.", ""};
    default:
      return {Explanation(kind), "", ""};
  }
}

// The device's name where the user may meet it: not Windows' device path.
bool ShowsDevice(const std::string& device, const std::string& port) {
  return !device.empty() && device != port && !device.starts_with("\\\\.\\");
}

// "Porta: COM4 (/dev/COM4)", then the reason: the system's words and, on its
// own line, its code, or the program's own account.
std::string Details(const std::string& port, const std::string& device, const std::string& reason,
                    const std::optional<unsigned long>& code) {
  std::string text = "Porta: " + port + (ShowsDevice(device, port) ? " (" + device + ")" : "");
  if (!code) {
    return reason.empty() ? text : text + "\nDettagli: " + reason;
  }
  if (!reason.empty()) {
    text += "\nMotivo indicato dal sistema: " + reason;
  }
  return text + "\nCodice di errore: " + std::to_string(*code);
}

PortReport Filled(PortReport report, const std::string& port) {
  report.problem = FillPort(report.problem, port);
  report.action = FillPort(report.action, port);
  return report;
}

}  // namespace

SerialError::SerialError(Kind kind, std::string port, const std::string& device,
                         SystemReason reason)
    : SerialError(kind, std::move(port), device, std::move(reason.words), reason.code) {}

SerialError::SerialError(Kind kind, std::string port, const std::string& device,
                         std::string account)
    : SerialError(kind, std::move(port), device, std::move(account), std::nullopt) {}

SerialError::SerialError(Kind kind, std::string port, const std::string& device, std::string reason,
                         std::optional<unsigned long> code)
    : SerialError(kind, "") {
  port_ = std::move(port);
  reason_ = std::move(reason);
  code_ = code;
  report_ = Filled(KindReport(kind), port_);
  report_.details = Details(port_, device, reason_, code_);
  static_cast<std::runtime_error&>(*this) = std::runtime_error(ReportText(report_));
}

SerialError::SerialError(const SerialError& error, const PortReport& advice)
    : std::runtime_error(""),
      kind_(error.kind_),
      port_(error.port_),
      reason_(error.reason_),
      code_(error.code_) {
  report_ = Filled(advice, port_);
  if (report_.action.empty()) {
    report_.action = error.report_.action;
  }
  report_.details = advice.details.empty() ? error.report_.details
                                           : advice.details + "\n\n" + error.report_.details;
  static_cast<std::runtime_error&>(*this) = std::runtime_error(ReportText(report_));
}

SerialError::SerialError(Kind kind, const std::string& detail)
    : std::runtime_error(std::string(Explanation(kind)) + ": " + detail + "."), kind_(kind) {
  report_.problem = what();
}

}  // namespace brenvale
