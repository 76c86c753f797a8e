#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "port_advice.h"

namespace brenvale {

// What the system said of a call that failed: its own words, "" where it has
// none, and its error code (errno, or GetLastError()'s).
struct SystemReason {
  std::string words;
  unsigned long code = 0;
};

// An operation of the serial component that could not be carried out. Its
// report() is the Italian report for the user, in three parts: what is wrong,
// what to do, and the details (the port, the system's own reason or the
// program's account); what() is the same as one text.
class SerialError : public std::runtime_error {
 public:
  enum class Kind {
    kMissing,          // no such port on this machine
    kBusy,             // another program holds the port
    kAccessDenied,     // the user may not open the port
    kNotSerial,        // the name is there but is no serial line
    kSettingsRefused,  // the port would not take the line settings
    kOpenFailed,       // any other reason the port would not open
    kLineFailed,       // writing failed: hang-up, unplugged board, I/O error
    kLineStalled,      // the line took nothing for too long: the board stopped taking data
    kNotOpen,          // written to while closed
    kAlreadyOpen,      // opened, or renumbered, while open
    kInvalidPort,      // a port number out of range
    kInvalidSettings,  // a settings string that does not parse
    kInvalidOutput,    // a character that has no one-byte ASCII code
  };

  // port: "COM4"; device: the system's name for it, "/dev/ttyS3" or "\\.\COM4";
  // reason: what the system said of the call that failed.
  SerialError(Kind kind, std::string port, const std::string& device, SystemReason reason);
  // The same for a failure that the program found itself: account is its own
  // words for it, empty where nothing more is known.
  SerialError(Kind kind, std::string port, const std::string& device, std::string account);
  // For errors that concern a value rather than a port.
  SerialError(Kind kind, const std::string& detail);
  // The same error, told by what is known of the case: the advice's problem
  // and action, with {} for the port, lead, and its details come before the
  // error's own.
  SerialError(const SerialError& error, const PortReport& advice);

  Kind kind() const { return kind_; }
  const std::string& port() const { return port_; }
  // The system's words, or the program's account.
  const std::string& reason() const { return reason_; }
  // The system's code, where the system failed the call.
  std::optional<unsigned long> code() const { return code_; }
  const PortReport& report() const { return report_; }

 private:
  SerialError(Kind kind, std::string port, const std::string& device, std::string reason,
              std::optional<unsigned long> code);

  Kind kind_;
  std::string port_;
  std::string reason_;
  std::optional<unsigned long> code_;
  PortReport report_;
};

}  // namespace brenvale
