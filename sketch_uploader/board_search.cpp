#include "board_search.h"

#include <vector>

#include "port_reports.h"
#include "system_ports.h"
#include "upload_failure.h"

namespace brenvale::upload {
namespace {

std::string Described(const SerialPortInfo& port) {
  if (!port.usb) {
    return port.name;
  }
  const std::string kind = ArduinoKind(*port.usb);
  return kind.empty() ? port.name : port.name + " (" + kind + ")";
}

std::string NameItWithPorta(const std::string& example) {
  return "indicala con l'opzione --porta di brenvale-carica-sketch, per esempio\n"
         "    brenvale-carica-sketch --porta " +
         example;
}

std::string PortsThereAre(const std::vector<SerialPortInfo>& ports) {
  if (ports.empty()) {
    return "Non c'è nessuna porta seriale: collega la scheda al computer con il cavo USB e "
           "prova di nuovo. Se la scheda non compare, forse il cavo è solo di ricarica: provane "
           "uno che porti anche i dati.";
  }
  std::vector<std::string> described;
  described.reserve(ports.size());
  for (const SerialPortInfo& port : ports) {
    described.push_back(Described(port));
  }
  if (ports.size() == 1) {
    return "Porta seriale presente: " + described.front() + ".\nSe la scheda è su questa, " +
           NameItWithPorta(ports.front().name);
  }
  return "Porte seriali presenti: " + Joined(described) + ".\nSe la scheda è su una di queste, " +
         NameItWithPorta(ports.front().name);
}

}  // namespace

std::string Where(const BoardPort& board) {
  return board.foundAs.empty() || board.foundAs == board.path
             ? board.path
             : board.path + " (" + board.foundAs + ")";
}

BoardPort FindBoard(const std::string& named) {
  if (!named.empty()) {
    if (const std::string problem = NamedPortProblem(named); !problem.empty()) {
      throw UploadFailure("Impossibile usare la porta " + named + problem + "\n" +
                          PortsThereAre(SystemPorts()));
    }
    return {named, "", std::nullopt};
  }
  if (Com4Exists()) {
    return {kCom4, "COM4", std::nullopt};
  }
  const std::vector<SerialPortInfo> ports = SystemPorts();
  std::vector<const SerialPortInfo*> boards;
  for (const SerialPortInfo& port : ports) {
    if (LooksLikeArduino(port)) {
      boards.push_back(&port);
    }
  }
  if (boards.size() == 1) {
    const SerialPortInfo& board = *boards.front();
    return {board.name, ArduinoKind(board.usb.value_or(UsbId{})), board.usb};
  }
  if (boards.size() > 1) {
    std::vector<std::string> names;
    names.reserve(boards.size());
    for (const SerialPortInfo* board : boards) {
      names.push_back(Described(*board));
    }
    throw UploadFailure("Ci sono più schede Arduino: " + Joined(names) +
                        ".\nLascia collegata solo quella da caricare, oppure " +
                        NameItWithPorta(boards.front()->name));
  }
  if (const std::vector<SerialPortInfo> driverless = BoardsWithoutDriver(); !driverless.empty()) {
    throw UploadFailure(NoDriverBoardReport(driverless.front()));
  }
  throw UploadFailure(std::string("Nessuna scheda Arduino trovata: ") + kCom4 +
                      " non esiste e nessuna porta seriale sembra una scheda Arduino.\n" +
                      PortsThereAre(ports));
}

}  // namespace brenvale::upload
