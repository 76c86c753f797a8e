#include "port_choice.h"

#include <algorithm>
#include <utility>

#include "system_ports.h"

namespace brenvale::upload {
namespace {

void Offer(PortChoice& choice, BoardPort port) {
  choice.shown.push_back(Where(port));
  choice.ports.push_back(std::move(port));
}

std::size_t IndexOf(const PortChoice& choice, const std::string& path) {
  for (std::size_t i = 0; i < choice.ports.size(); ++i) {
    if (choice.ports[i].path == path) {
      return i;
    }
  }
  return choice.ports.size();
}

}  // namespace

PortChoice ListPortChoice(const std::string& preferred) {
  PortChoice choice;
  const std::vector<SerialPortInfo> listed = SystemPorts();
  const bool listsCom4 = std::any_of(listed.begin(), listed.end(),
                                     [](const SerialPortInfo& port) { return port.name == kCom4; });
  if (!listsCom4 && Com4Exists()) {
    Offer(choice, {kCom4, "COM4", std::nullopt});  // a name that the listing does not give
  }
  std::size_t arduino = listed.size() + 1;  // the first port that looks like one
  for (const SerialPortInfo& port : listed) {
    if (arduino > listed.size() && LooksLikeArduino(port)) {
      arduino = choice.ports.size();
    }
    const std::string kind = port.usb ? ArduinoKind(*port.usb) : std::string();
    Offer(choice, {port.name, port.name == kCom4 ? "COM4" : kind, port.usb});
  }
  choice.chosen = choice.ports.size();
  for (const std::size_t index : {IndexOf(choice, preferred), IndexOf(choice, kCom4), arduino}) {
    if (index < choice.ports.size()) {
      choice.chosen = index;
      break;
    }
  }
  return choice;
}

bool LooksLikeABoard(const BoardPort& port) { return port.path == kCom4 || !port.foundAs.empty(); }

}  // namespace brenvale::upload
