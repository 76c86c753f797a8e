#include "port_advice.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace brenvale {
namespace {

constexpr unsigned kArduinoLlc = 0x2341;
constexpr unsigned kArduinoSrl = 0x2a03;

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value & 0xFFFFU);
  return text;
}

std::string Describe(const SerialPortInfo& port) {
  if (!port.usb) {
    return port.name;
  }
  const std::string kind = ArduinoKind(*port.usb);
  const std::string id = "USB " + Hex4(port.usb->vendor) + ":" + Hex4(port.usb->product);
  return port.name + " (" + (kind.empty() ? id : kind + ", " + id) + ")";
}

std::string Filled(std::string text, const std::string& port) {
  for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
    text.replace(at, 2, port);
    at += port.size();
  }
  return text;
}

bool IsModemManager(const std::string& holder) { return holder.starts_with("ModemManager ("); }

// The Uno's USB chip calls its port a modem, so ModemManager, which comes
// with NetworkManager, opens the board's port whenever it appears.
std::string ModemManagerAdvice(const std::optional<UsbId>& board) {
  const std::string why =
      "ModemManager prova con comandi AT ogni porta che sembra un modem, come quella della "
      "scheda: per qualche secondo la tiene occupata e fa ripartire la scheda. ";
  if (board && !IsArduinoUno(*board)) {
    return why + "Per impedirglielo " + UdevRuleSteps(*board) + " e prova di nuovo.";
  }
  if (board) {
    return why +
           "La regola udev del pacchetto brenvale glielo impedisce: se non l'hai già fatto, "
           "installa il pacchetto; poi scollega e ricollega la scheda e prova di nuovo.";
  }
  return why +
         "La regola udev del pacchetto brenvale glielo impedisce per un Arduino Uno, quella della "
         "guida per un'altra scheda: se non l'hai già fatto, installa il pacchetto o aggiungi la "
         "regola con gli id USB della scheda; poi scollega e ricollega la scheda e prova di "
         "nuovo.";
}

}  // namespace

bool IsArduinoUno(const UsbId& id) {
  return (id.vendor == kArduinoLlc || id.vendor == kArduinoSrl) &&
         (id.product == 0x0043 || id.product == 0x0001 || id.product == 0x0243);
}

std::string ArduinoKind(const UsbId& id) {
  if (IsArduinoUno(id)) {
    return "Arduino Uno";
  }
  if (id.vendor == kArduinoLlc || id.vendor == kArduinoSrl) {
    return "Arduino";
  }
  if (id.vendor == 0x1a86 && id.product == 0x7523) {
    return "compatibile Arduino (CH340)";
  }
  if (id.vendor == 0x0403 && id.product == 0x6001) {
    return "compatibile Arduino (FTDI)";
  }
  return {};
}

bool LooksLikeArduino(const SerialPortInfo& port) {
  return port.usb && !ArduinoKind(*port.usb).empty();
}

const SerialPortInfo* FirstBoard(const std::vector<SerialPortInfo>& ports) {
  const auto board = std::find_if(ports.begin(), ports.end(), LooksLikeArduino);
  return board != ports.end() ? &*board : nullptr;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += (text.empty() ? "" : ", ") + item;
  }
  return text;
}

std::string UdevRuleLine(const UsbId& id) {
  return "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + Hex4(id.vendor) + "\", ATTRS{idProduct}==\"" +
         Hex4(id.product) +
         "\", SYMLINK+=\"COM4\", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
}

// The rule holds only double quotes, so it goes into single quotes whole.
std::string UdevRuleSteps(const UsbId& id) {
  return "scrivi la regola udev della scheda con il comando\n    echo '" + UdevRuleLine(id) +
         "' | sudo tee /etc/udev/rules.d/70-brenvale-scheda.rules\npoi esegui sudo udevadm control "
         "--reload, scollega e ricollega la scheda";
}

std::string MissingPortAdvice(const std::vector<SerialPortInfo>& ports,
                              const std::string& makeCom4) {
  if (ports.empty()) {
    return "Non c'è nessuna porta seriale: collega la scheda al computer con il cavo USB e "
           "avvia di nuovo Brenvale.";
  }
  std::vector<std::string> described;
  std::vector<std::string> boards;
  for (const SerialPortInfo& port : ports) {
    described.push_back(Describe(port));
    if (LooksLikeArduino(port)) {
      boards.push_back(port.name);
    }
  }
  std::string text = "Porte seriali presenti: " + Joined(described) + ".\n";
  if (boards.size() == 1) {
    text += "La scheda Arduino è su " + boards[0] + ": per farla diventare COM4 " +
            Filled(makeCom4, boards[0]) + ".";
    return text;
  }
  if (boards.size() > 1) {
    text += "Sembrano schede Arduino: " + Joined(boards) +
            ". Lascia collegata solo quella da usare; per farla diventare COM4 " +
            Filled(makeCom4, boards[0]) + ".";
    return text;
  }
  // Ports the system cannot tell anything of may be the board.
  std::vector<std::string> unknown;
  for (const SerialPortInfo& port : ports) {
    if (!port.known) {
      unknown.push_back(port.name);
    }
  }
  if (unknown.size() == 1) {
    text += "Se la scheda è su " + unknown[0] + ", per farla diventare COM4 " +
            Filled(makeCom4, unknown[0]) + ".";
  } else if (unknown.size() > 1) {
    text += "Se la scheda è su una di queste (" + Joined(unknown) + "), per farla diventare COM4 " +
            Filled(makeCom4, "la sua porta") + ".";
  } else {
    text +=
        "Nessuna sembra una scheda Arduino: collega la scheda con il cavo USB e avvia di "
        "nuovo Brenvale.";
  }
  return text;
}

std::string BusyPortAdvice(const std::vector<std::string>& holders,
                           const std::optional<UsbId>& board) {
  if (holders.empty()) {
    return "Chiudi il programma che usa la porta (può essere, per esempio, il monitor seriale "
           "dell'IDE Arduino o un altro Brenvale già aperto) e prova di nuovo.";
  }
  std::vector<std::string> others;
  std::copy_if(holders.begin(), holders.end(), std::back_inserter(others),
               [](const std::string& holder) { return !IsModemManager(holder); });
  std::string text = "La porta è usata da: " + Joined(holders) + ".\n";
  if (others.size() == holders.size()) {
    return text + "Chiudi " + (holders.size() == 1 ? "quel programma" : "quei programmi") +
           " e prova di nuovo.";
  }
  text += ModemManagerAdvice(board);
  if (!others.empty()) {
    text += "\nChiudi anche " + Joined(others) + ".";
  }
  return text;
}

std::string AccessDeniedAdvice(const std::string& group, const std::string& user) {
  const std::string package =
      "se non l'hai già fatto, installa il pacchetto brenvale: la sua regola udev lascia usare un "
      "Arduino Uno all'utente della sessione aperta.";
  // Joining root's group would give the user far more than the port.
  if (group == "root") {
    return "La porta appartiene al gruppo root, quello dell'amministratore: non aggiungervi il "
           "tuo utente. Per usarla, " +
           package;
  }
  return "La porta appartiene al gruppo " + group +
         ". Per usarla aggiungi il tuo utente a quel gruppo con il comando\n    sudo usermod -aG " +
         group + " " + user + "\npoi esci dalla sessione e rientra. In alternativa, " + package;
}

}  // namespace brenvale
