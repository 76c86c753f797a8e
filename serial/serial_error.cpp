#include "serial_error.h"

#include <utility>

namespace brenvale {
namespace {

const char* Explanation(SerialError::Kind kind) {
  using Kind = SerialError::Kind;
  switch (kind) {
    case Kind::kMissing:
      return "la porta non esiste su questo computer";
    case Kind::kBusy:
      return "la porta è già in uso da un altro programma";
    case Kind::kAccessDenied:
      return "accesso negato alla porta";
    case Kind::kNotSerial:
      return "non è una porta seriale";
    case Kind::kSettingsRefused:
      return "la porta non accetta le impostazioni della linea";
    case Kind::kOpenFailed:
      return "la porta non si apre";
    case Kind::kLineFailed:
      return "la linea non accetta più dati (scheda scollegata o porta guasta)";
    case Kind::kNotOpen:
      return "la porta non è aperta";
    case Kind::kAlreadyOpen:
      return "la porta è già aperta";
    case Kind::kInvalidPort:
      return "Numero di porta non valido";
    case Kind::kInvalidSettings:
      return "Impostazioni della linea non valide";
    case Kind::kInvalidOutput:
      return "Carattere che non si può trasmettere sulla linea";
  }
  return "errore sconosciuto";
}

std::string Compose(SerialError::Kind kind, const std::string& port, const std::string& device,
                    const std::string& reason, SerialError::Source source) {
  using Kind = SerialError::Kind;
  std::string text = kind <= Kind::kOpenFailed   ? "Impossibile aprire la porta "
                     : kind == Kind::kLineFailed ? "Errore di trasmissione sulla porta "
                                                 : "Impossibile usare la porta ";
  text += port;
  if (!device.empty() && device != port) {
    text += " (" + device + ")";
  }
  text += ": ";
  text += Explanation(kind);
  text += ".";
  if (!reason.empty()) {
    text +=
        source == SerialError::Source::kSystem ? "\nMotivo indicato dal sistema: " : "\nDettagli: ";
    text += reason;
  }
  return text;
}

}  // namespace

SerialError::SerialError(Kind kind, std::string port, const std::string& device, std::string reason,
                         Source source)
    : std::runtime_error(Compose(kind, port, device, reason, source)),
      kind_(kind),
      port_(std::move(port)),
      reason_(std::move(reason)) {}

SerialError::SerialError(const SerialError& error, const std::string& advice)
    : std::runtime_error(std::string(error.what()) + "\n\n" + advice),
      kind_(error.kind_),
      port_(error.port_),
      reason_(error.reason_) {}

SerialError::SerialError(Kind kind, const std::string& detail)
    : std::runtime_error(std::string(Explanation(kind)) + ": " + detail + "."), kind_(kind) {}

}  // namespace brenvale
