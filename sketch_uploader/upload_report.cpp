#include "upload_report.h"

#include "port_reports.h"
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

// A board that does not answer: the speeds it was tried at, and on a
// terminal the command line that tries the other one.
PortReport NoAnswer(const std::string& failed, const std::string& port, unsigned baud,
                    unsigned alsoTried) {
  PortReport report{failed + "la scheda su " + port + " non risponde.",
                    "Controlla che sia un Arduino Uno (o compatibile) e che il cavo sia ben "
                    "collegato, poi prova di nuovo.",
                    ""};
  const std::string retry = "    brenvale-carica-sketch --porta " + port + " --baud ";
  if (alsoTried != 0) {
    report.details = "Non ha risposto né a " + std::to_string(alsoTried) + " né a " +
                     std::to_string(baud) +
                     " baud, le velocità con cui il bootloader di Arduino riceve gli sketch.";
  } else if (baud != 57600) {
    report.details = "Non ha risposto a " + std::to_string(baud) + " baud.";
    report.command =
        "Un Arduino Nano o Duemilanove con il vecchio bootloader usa 57600 baud: prova\n" + retry +
        "57600\n";
  } else {
    report.details = "Non ha risposto a 57600 baud.";
    report.command = "Un Arduino Uno, o un Nano con il nuovo bootloader, usa 115200 baud: prova\n" +
                     retry + "115200\n";
  }
  report.command +=
      "Se la scheda è su un'altra porta, indicala con l'opzione --porta di brenvale-carica-sketch.";
  return report;
}

bool SaysNoAnswer(const AvrdudeEnd& end) {
  return end.stoppedBeforeTheBoard || Says(end.output, "not in sync") ||
         Says(end.output, "not responding") || Says(end.output, "protocol error");
}

bool PortTrouble(const std::string& output) {
  const AvrdudePortWords& portWords = AvrdudeWordsForPorts();
  return SaysAny(output, portWords.busy) || SaysAny(output, portWords.denied) ||
         SaysAny(output, portWords.gone);
}

// What went wrong, as avrdude's words tell it.
PortReport WhatHappened(const AvrdudeEnd& end, const std::string& port, unsigned baud) {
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
  const std::string unplugged = "La porta non c'è più: forse la scheda è stata scollegata.";
  // Once the bootloader has answered, the speed was right: the board went
  // quiet on the way, or went away.
  const bool noAnswer = SaysNoAnswer(end);
  if (end.boardAnswered && (end.stopped || noAnswer || gone)) {
    return {failed + "la scheda su " + port + " ha smesso di rispondere durante il caricamento.",
            gone ? "Ricollega la scheda, poi prova di nuovo."
                 : "Scollega e ricollega la scheda, poi prova di nuovo.",
            WithMore(PartOfASketch(end.writeCutShort), gone ? unplugged : "")};
  }
  if (gone) {
    return {failed + "la porta " + port + " non c'è più.",
            "Ricollega la scheda, poi prova di nuovo.", unplugged};
  }
  if (Says(output, "expected signature") || Says(output, "Double check chip")) {
    return {failed + "la scheda su " + port +
                " non ha il microcontrollore dell'Arduino Uno (ATmega328P).",
            "Collega un Arduino Uno, o una scheda compatibile con lo stesso microcontrollore, "
            "poi prova di nuovo.",
            "Lo sketch è fatto per quel microcontrollore, e su un altro non funziona."};
  }
  if (Says(output, "verification error") || Says(output, "verification mismatch")) {
    return {failed + "la memoria della scheda su " + port + " non contiene quanto scritto.",
            "Prova di nuovo.", "Se succede ancora, la scheda può essere guasta."};
  }
  if (noAnswer) {
    return NoAnswer(failed, port, baud, end.alsoTriedBaud);
  }
  return {failed + "avrdude è terminato con il codice di uscita " + std::to_string(end.exitStatus) +
              ".",
          "Prova di nuovo.", PartOfASketch(end.writeCutShort)};
}

}  // namespace

std::string PartOfASketch(bool writeCutShort) {
  if (!writeCutShort) {
    return {};
  }
  return "La scrittura si è fermata prima della fine: ora la scheda può eseguire uno sketch "
         "incompleto, finché un nuovo caricamento non la rimette a posto.";
}

bool BoardNeverAnswered(const AvrdudeEnd& end) {
  return !end.boardAnswered && SaysNoAnswer(end) && !PortTrouble(end.output);
}

PortReport AvrdudeFailureReport(const AvrdudeEnd& end, const std::string& port, unsigned baud) {
  PortReport report = WhatHappened(end, port, baud);
  if (std::string words = AvrdudeWords(end.output); !words.empty()) {
    words.pop_back();
    report.details =
        WithMore(report.details, "Messaggi originali di avrdude, in inglese:\n" + words);
  }
  return report;
}

}  // namespace brenvale::upload
