#include "upload_report.h"

#include "install_paths.h"
#include "system_ports.h"

namespace brenvale::upload {
namespace {

bool Says(const std::string& output, const std::string& words) {
  return output.find(words) != std::string::npos;
}

bool SaysAny(const std::string& output, const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (Says(output, w)) {
      return true;
    }
  }
  return false;
}

// The lines in which avrdude says what went wrong. Its complaint that a
// pseudo-terminal has no modem lines (DTR) is no failure and is left out.
std::string AvrdudeWords(const std::string& output) {
  std::string words;
  for (std::size_t start = 0; start < output.size();) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      end = output.size();
    }
    std::string line = output.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const bool telling = Says(line, "error") || Says(line, "warning") || Says(line, "mismatch") ||
                         Says(line, "not in sync") || Says(line, "not responding") ||
                         Says(line, "signature") || Says(line, "unable to");
    if (telling && !Says(line, "TIOCM") && words.find(line) == std::string::npos) {
      words += "  " + line + "\n";
    }
  }
  return words;
}

std::string NoAnswer(const std::string& port, unsigned baud) {
  std::string text = "la scheda su " + port + " non risponde (nessun bootloader Arduino a " +
                     std::to_string(baud) + " baud).\n";
  text +=
      "Controlla che sia un Arduino Uno (o compatibile) e che il cavo sia ben collegato, poi "
      "prova di nuovo.\n";
  const std::string retry = "    brenvale-carica-sketch --porta " + port + " --baud ";
  if (baud != 57600) {
    text += "Un Arduino Nano o Duemilanove con il vecchio bootloader usa 57600 baud: prova\n" +
            retry + "57600\n";
  } else {
    text += "Un Arduino Uno, o un Nano con il nuovo bootloader, usa 115200 baud: prova\n" + retry +
            "115200\n";
  }
  return text +
         "Se la scheda è su un'altra porta, indicala con l'opzione --porta di "
         "brenvale-carica-sketch.";
}

// What went wrong, as avrdude's words tell it.
std::string WhatHappened(const AvrdudeEnd& end, const std::string& port, unsigned baud) {
  const std::string& output = end.output;
  const AvrdudePortWords& portWords = AvrdudeWordsForPorts();
  if (SaysAny(output, portWords.busy)) {
    return BusyReportFromAvrdude(port);
  }
  if (SaysAny(output, portWords.denied)) {
    return DeniedReportFromAvrdude(port);
  }
  const std::string failed = "Caricamento non riuscito: ";
  const bool gone = SaysAny(output, portWords.gone);
  // Once the bootloader has answered, the speed was right: the board went
  // quiet on the way, or went away.
  const bool noAnswer = end.stoppedBeforeTheBoard || Says(output, "not in sync") ||
                        Says(output, "not responding") || Says(output, "protocol error");
  if (end.boardAnswered && (end.stopped || noAnswer || gone)) {
    return failed + "la scheda su " + port + " ha smesso di rispondere durante il caricamento. " +
           (gone ? "La porta non c'è più: la scheda è stata scollegata? Ricollegala e prova di "
                   "nuovo."
                 : "Scollegala e ricollegala, poi prova di nuovo.");
  }
  if (gone) {
    return failed + "la porta " + port +
           " non c'è più: la scheda è stata scollegata? Ricollegala e prova di nuovo.";
  }
  if (Says(output, "expected signature") || Says(output, "Double check chip")) {
    return failed + "la scheda su " + port +
           " non ha il microcontrollore dell'Arduino Uno (ATmega328P), per il quale lo sketch "
           "è fatto.";
  }
  if (Says(output, "verification error") || Says(output, "verification mismatch")) {
    return failed + "la memoria della scheda su " + port +
           " non contiene quanto scritto. Prova di nuovo; se ricapita, la scheda può essere "
           "guasta.";
  }
  if (noAnswer) {
    return failed + NoAnswer(port, baud);
  }
  return failed + "avrdude è terminato con il codice di uscita " + std::to_string(end.exitStatus) +
         ".";
}

}  // namespace

std::string AvrdudeFailureReport(const AvrdudeEnd& end, const std::string& port, unsigned baud) {
  std::string report = WhatHappened(end, port, baud);
  if (const std::string words = AvrdudeWords(end.output); !words.empty()) {
    report += "\nMessaggi di avrdude:\n" + words;
    report.pop_back();
  }
  return report;
}

}  // namespace brenvale::upload
