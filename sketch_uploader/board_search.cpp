#include "board_search.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "port_reports.h"
#include "system_ports.h"
#include "upload_failure.h"

namespace brenvale::upload {
namespace {

// "COM3 (Arduino Uno)", "COM5 (compatibile Arduino con chip CH340)": the
// kinds have no brackets of their own, so none nest.
std::string WithKind(const std::string& name, const std::string& kind) {
  return kind.empty() ? name : name + " (" + kind + ")";
}

std::string Described(const SerialPortInfo& port) {
  return WithKind(port.name, port.usb ? ArduinoKind(*port.usb) : std::string());
}

// For a terminal: how to name the board's port on the command line.
std::string NameItWithPorta(const std::string& which, const std::string& example) {
  return "Se la scheda è su " + which +
         ", indicala con l'opzione --porta, per esempio\n    brenvale-carica-sketch --porta " +
         example;
}

// "Porte seriali presenti: ...", or what no port at all may mean.
std::string PortsThereAre(const std::vector<SerialPortInfo>& ports) {
  if (ports.empty()) {
    return "Non c'è nessuna porta seriale. Se la scheda è collegata e non compare, forse il cavo "
           "è solo di ricarica: provane uno che porti anche i dati.";
  }
  std::vector<std::string> described;
  described.reserve(ports.size());
  for (const SerialPortInfo& port : ports) {
    described.push_back(Described(port));
  }
  return (ports.size() == 1 ? "Porta seriale presente: " : "Porte seriali presenti: ") +
         Joined(described) + ".";
}

std::string OneOfThem(const std::vector<SerialPortInfo>& ports) {
  return ports.size() == 1 ? "questa porta" : "una di queste porte";
}

}  // namespace

std::string Where(const BoardPort& board) {
  return board.path.ends_with(board.foundAs) ? board.path : WithKind(board.path, board.foundAs);
}

PortReport NamedPortReport(const std::string& named, const std::string& what,
                           const std::string& reason, const std::vector<SerialPortInfo>& ports) {
  return {.problem = "Impossibile usare la porta " + named + ": " + what,
          .action = "Controlla che la scheda sia collegata, poi prova di nuovo con la sua porta.",
          .details = WithMore(PortsThereAre(ports), SystemReasonLine(reason)),
          .command = ports.empty() ? "" : NameItWithPorta(OneOfThem(ports), ports.front().name)};
}

PortReport SeveralBoardsReport(const std::vector<SerialPortInfo>& boards) {
  std::vector<std::string> names;
  names.reserve(boards.size());
  for (const SerialPortInfo& board : boards) {
    names.push_back(Described(board));
  }
  return {.problem = "Ci sono più schede Arduino: " + Joined(names) + ".",
          .action = "Lascia collegata solo la scheda da caricare, poi prova di nuovo.",
          .details = "",
          .command = NameItWithPorta("una di queste porte", boards.front().name)};
}

PortReport NoBoardFoundReport(const std::vector<SerialPortInfo>& ports) {
  return {.problem = std::string("Nessuna scheda Arduino trovata: ") + kCom4 +
                     " non esiste e nessuna porta seriale sembra una scheda Arduino.",
          .action = "Collega la scheda al computer con il cavo USB, poi prova di nuovo.",
          .details = PortsThereAre(ports),
          .command = ports.empty() ? "" : NameItWithPorta(OneOfThem(ports), ports.front().name)};
}

BoardPort FindBoard(const std::string& named) {
  if (!named.empty()) {
    if (const PortProblem problem = NamedPortProblem(named); !problem.what.empty()) {
      throw UploadFailure(NamedPortReport(named, problem.what, problem.reason, SystemPorts()));
    }
    return {named, "", std::nullopt};
  }
  if (Com4Exists()) {
    return {kCom4, "COM4", std::nullopt};
  }
  const std::vector<SerialPortInfo> ports = SystemPorts();
  std::vector<SerialPortInfo> boards;
  std::copy_if(ports.begin(), ports.end(), std::back_inserter(boards), LooksLikeArduino);
  if (boards.size() == 1) {
    const SerialPortInfo& board = boards.front();
    return {board.name, ArduinoKind(board.usb.value_or(UsbId{})), board.usb};
  }
  if (boards.size() > 1) {
    throw UploadFailure(SeveralBoardsReport(boards));
  }
  if (const std::vector<SerialPortInfo> driverless = BoardsWithoutDriver(); !driverless.empty()) {
    throw UploadFailure(NoDriverReport(driverless.front()));
  }
  throw UploadFailure(NoBoardFoundReport(ports));
}

}  // namespace brenvale::upload
