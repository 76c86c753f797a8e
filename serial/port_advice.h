#pragma once

#include <optional>
#include <string>
#include <vector>

// What the error report tells the user to do when COM4 will not open: the
// serial ports that the system has, which of them looks like the board, and
// how to make it COM4. The systems find the facts; this is their wording.
namespace brenvale {

struct UsbId {
  unsigned vendor = 0;
  unsigned product = 0;
  bool operator==(const UsbId&) const = default;
};

struct SerialPortInfo {
  std::string name;  // as the user knows it: "/dev/ttyACM0", "COM3"
  std::optional<UsbId> usb;
  bool known = true;  // false where the system does not say what the port is
  // The system's id of its device (Windows: the instance id); "" if none.
  // Its initializer lets a brace list leave it out without the compilers'
  // missing-field warning.
  std::string device = {};  // NOLINT(readability-redundant-member-init)
};

// "Arduino Uno", "Arduino", "compatibile Arduino (CH340)" and the like for
// the USB ids of Arduino boards and of the USB chips of common clones; empty
// for anything else.
std::string ArduinoKind(const UsbId& id);

// Whether the ids are those of an Arduino Uno: the ones that the Debian
// package's udev rule names COM4.
bool IsArduinoUno(const UsbId& id);

// Whether the port's USB ids are those of an Arduino board or a clone's chip.
bool LooksLikeArduino(const SerialPortInfo& port);

// The first port that looks like an Arduino board, or nullptr.
const SerialPortInfo* FirstBoard(const std::vector<SerialPortInfo>& ports);

// "a, b, c".
std::string Joined(const std::vector<std::string>& items);

// A udev rule that calls the board with these ids /dev/COM4, lets the user
// of the open session use it and keeps ModemManager from probing it, as the
// Debian package's rule does for an Uno.
std::string UdevRuleLine(const UsbId& id);

// The steps that make a board's rule take effect, as one sentence: writing
// the rule line into a file of its own, whole commands ready to copy, then
// replugging the board.
std::string UdevRuleSteps(const UsbId& id);

// For a port that does not exist. makeCom4 finishes the sentence "to make it
// COM4, ..." for this system, with {} standing for the board's port.
std::string MissingPortAdvice(const std::vector<SerialPortInfo>& ports,
                              const std::string& makeCom4);

// For a port that other programs hold; holders as "arduino (PID 4242)",
// empty where the system does not say. board: the port's USB ids where
// known, for the rule that keeps ModemManager off a board that the package's
// rule does not name.
std::string BusyPortAdvice(const std::vector<std::string>& holders,
                           const std::optional<UsbId>& board = std::nullopt);

// For a port the user may not open: the group that owns the device and the
// user's own name, for the command that grants access.
std::string AccessDeniedAdvice(const std::string& group, const std::string& user);

}  // namespace brenvale
