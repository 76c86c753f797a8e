#include "port_choice.h"

#include <utility>

#include "system_ports.h"

namespace brenvale::upload {
namespace {

void Offer(PortChoice& choice, BoardPort port) {
  choice.shown.push_back(Where(port));
  choice.ports.push_back(std::move(port));
}

// COM4, where Brenvale looks, when it exists and is offered first; else the
// first listed port that looks like an Arduino; else the first.
std::size_t DefaultChoice(const std::vector<SerialPortInfo>& listed, bool com4) {
  if (com4) {
    return 0;
  }
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (LooksLikeArduino(listed[i])) {
      return i;
    }
  }
  return 0;
}

}  // namespace

PortChoice ListPortChoice(const std::string& preferred) {
  PortChoice choice;
  const bool com4 = Com4Exists();
  if (com4) {
    Offer(choice, {kCom4, "COM4", std::nullopt});
  }
  std::vector<SerialPortInfo> listed;
  for (SerialPortInfo& port : SystemPorts()) {
    if (port.name != kCom4) {
      listed.push_back(std::move(port));
    }
  }
  for (const SerialPortInfo& port : listed) {
    const std::string kind = port.usb ? ArduinoKind(*port.usb) : std::string();
    Offer(choice, {port.name, kind, port.usb});
  }
  choice.chosen = DefaultChoice(listed, com4);
  for (std::size_t i = 0; i < choice.ports.size(); ++i) {
    if (choice.ports[i].path == preferred) {
      choice.chosen = i;
    }
  }
  return choice;
}

}  // namespace brenvale::upload
