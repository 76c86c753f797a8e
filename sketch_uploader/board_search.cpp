#include "board_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "port_advice.h"
#include "port_listing.h"
#include "port_reports.h"
#include "upload_failure.h"

namespace brenvale::upload {
namespace {

constexpr const char* kCom4 = "/dev/COM4";

std::string Described(const SerialPortInfo& port) {
  if (!port.usb) {
    return port.name;
  }
  const std::string kind = ArduinoKind(*port.usb);
  return kind.empty() ? port.name : port.name + " (" + kind + ")";
}

std::string PortsThereAre(const std::vector<SerialPortInfo>& ports) {
  if (ports.empty()) {
    return "Non c'è nessuna porta seriale: collega la scheda al computer con il cavo USB (un "
           "cavo che porti i dati, non solo la corrente) e prova di nuovo.";
  }
  std::vector<std::string> described;
  described.reserve(ports.size());
  for (const SerialPortInfo& port : ports) {
    described.push_back(Described(port));
  }
  return "Porte seriali presenti: " + Joined(described) +
         ".\nSe la scheda è su una di queste, indicala con --porta, per esempio\n"
         "    brenvale-carica-sketch --porta " +
         ports.front().name;
}

}  // namespace

BoardPort FindBoard(const std::string& named) {
  if (!named.empty()) {
    struct stat info = {};
    if (::stat(named.c_str(), &info) != 0) {
      const int error = errno;
      throw UploadFailure("Impossibile usare la porta " + named + " (" + SystemReason(error) +
                          "): la porta non esiste su questo computer.\n" +
                          PortsThereAre(ListSerialPorts()));
    }
    if (!S_ISCHR(info.st_mode)) {
      throw UploadFailure("Impossibile usare la porta " + named + ": non è una porta seriale.\n" +
                          PortsThereAre(ListSerialPorts()));
    }
    return {named, ""};
  }
  if (::access(kCom4, F_OK) == 0) {
    return {kCom4, "COM4"};
  }
  const std::vector<SerialPortInfo> ports = ListSerialPorts();
  std::vector<const SerialPortInfo*> boards;
  for (const SerialPortInfo& port : ports) {
    if (LooksLikeArduino(port)) {
      boards.push_back(&port);
    }
  }
  if (boards.size() == 1) {
    return {boards.front()->name, ArduinoKind(boards.front()->usb.value_or(UsbId{}))};
  }
  if (boards.size() > 1) {
    std::vector<std::string> names;
    names.reserve(boards.size());
    for (const SerialPortInfo* board : boards) {
      names.push_back(Described(*board));
    }
    throw UploadFailure("Ci sono più schede Arduino: " + Joined(names) +
                        ".\nIndica quella da caricare con --porta, per esempio\n"
                        "    brenvale-carica-sketch --porta " +
                        boards.front()->name);
  }
  throw UploadFailure(std::string("Nessuna scheda Arduino trovata: ") + kCom4 +
                      " non esiste e nessuna porta seriale sembra una scheda Arduino.\n" +
                      PortsThereAre(ports));
}

void CheckPortIsFree(const std::string& path) {
  if (const std::vector<std::string> holders = OtherProgramsUsing(path); !holders.empty()) {
    throw UploadFailure(BusyPortReport(path, holders));
  }
  if (::access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
    throw UploadFailure(AccessDeniedReport(path, errno));
  }
}

}  // namespace brenvale::upload
