#include "upload_report.h"

#include <cerrno>
#include <sstream>

#include "port_listing.h"
#include "port_reports.h"

namespace brenvale::upload {
namespace {

bool Says(const std::string& output, const char* words) {
  return output.find(words) != std::string::npos;
}

// The lines in which avrdude says what went wrong. Its complaint that a
// pseudo-terminal has no modem lines (DTR) is no failure and is left out.
std::string AvrdudeWords(const std::string& output) {
  std::istringstream lines(output);
  std::string words;
  for (std::string line; std::getline(lines, line);) {
    const bool telling = Says(line, "error") || Says(line, "warning") || Says(line, "mismatch") ||
                         Says(line, "not in sync") || Says(line, "not responding") ||
                         Says(line, "signature");
    if (telling && !Says(line, "TIOCM") && words.find(line) == std::string::npos) {
      words += "  " + line + "\n";
    }
  }
  return words;
}

std::string NoAnswer(const std::string& port, unsigned baud) {
  std::string text = "la scheda su " + port + " non risponde: nessun bootloader Arduino a " +
                     std::to_string(baud) + " baud.\n";
  text +=
      "Controlla che sia un Arduino Uno (o compatibile) e che il cavo sia ben collegato, poi "
      "prova di nuovo.\n";
  const std::string retry = "    brenvale-carica-sketch --porta " + port + " --baud ";
  if (baud != 57600) {
    text += "Un Arduino Nano o Duemilanove con il bootloader vecchio lo ha a 57600 baud: prova\n" +
            retry + "57600\n";
  } else {
    text += "Un Arduino Uno, o un Nano con il bootloader nuovo, lo ha a 115200 baud: prova\n" +
            retry + "115200\n";
  }
  return text + "Se la scheda è su un'altra porta, indicala con --porta.";
}

// What went wrong, as avrdude's words tell it.
std::string WhatHappened(const std::string& output, int exitStatus, const std::string& port,
                         unsigned baud) {
  if (Says(output, "Device or resource busy")) {
    return BusyPortReport(port, OtherProgramsUsing(port));
  }
  if (Says(output, "Permission denied")) {
    return AccessDeniedReport(port, EACCES);
  }
  const std::string failed = "Caricamento non riuscito: ";
  if (Says(output, "No such file or directory")) {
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
  if (Says(output, "not in sync") || Says(output, "not responding") ||
      Says(output, "protocol error")) {
    return failed + NoAnswer(port, baud);
  }
  return failed + "avrdude è uscito con lo stato " + std::to_string(exitStatus) + ".";
}

}  // namespace

std::string AvrdudeFailureReport(const std::string& output, int exitStatus, const std::string& port,
                                 unsigned baud) {
  std::string report = WhatHappened(output, exitStatus, port, baud);
  if (const std::string words = AvrdudeWords(output); !words.empty()) {
    report += "\nMessaggi di avrdude:\n" + words;
  }
  return report;
}

std::string AvrdudeMissingReport() {
  return "Impossibile caricare lo sketch: manca avrdude, il programma che scrive sulla "
         "scheda. Installalo con\n    sudo apt install avrdude\ne prova di nuovo.";
}

}  // namespace brenvale::upload
