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
  // The device's name as Device Manager lists it, "Arduino Uno (COM3)"; ""
  // where the system has none.
  std::string entry = {};  // NOLINT(readability-redundant-member-init)
  // A board that the system sees but has no driver for, and so no port:
  // its name is empty, its entry is the one under "Altri dispositivi".
  bool noDriver = false;
};

// An error report in the three parts that every report of a port (and of
// the sketch loader) has: what is wrong, in the user's terms, on one line;
// the one thing to do next, on one line; and the details for whoever helps:
// the steps by hand, the ports found, the system's own reason. A window
// shows those; a command to type, or an option of a command, is a part of
// its own that only a terminal shows.
struct PortReport {
  std::string problem;
  std::string action;
  std::string details;
  // The label of the control that shows the details, where it has one.
  std::string detailsLabel = "Mostra i dettagli";
  // For a terminal only: the line that introduces the command, then the
  // command indented by four spaces ("Il comando:\n    sudo ..."); "" for
  // none. Its initializer lets a brace list leave it out without the
  // compilers' missing-field warning.
  std::string command = {};  // NOLINT(readability-redundant-member-init)
  bool empty() const { return problem.empty(); }
};

// The parts as one text, for a terminal or a plain message box: the
// problem, the action and the command, then the details after a blank line.
std::string ReportText(const PortReport& report);

// The label of the control that shows a report's steps by hand, as the
// report's action names it.
inline constexpr char kStepsLabel[] = "Mostra i passaggi per farlo a mano";

// How this system makes a board COM4, for a board on port {}: the one line
// to do, and the steps by hand, each a sentence of its own.
struct Com4Way {
  std::string action;
  std::vector<std::string> steps;
};

// The steps one a line, numbered where there is more than one: "1. ...".
std::string NumberedSteps(const std::vector<std::string>& steps);

// On Windows: Device Manager's "Porte (COM e LPT)", the board's entry named
// as the list shows it, opened from the Start menu as every Windows from 7
// to 11 lets it be.
Com4Way DeviceManagerWay(const SerialPortInfo* board);

// On Linux: the package's udev rule for an Uno, a rule of its own for any
// other board. packageRule: whether the package's rule is installed; it acts
// when a board is plugged in, so an Uno plugged in before needs only to be
// plugged in again.
Com4Way UdevWay(const SerialPortInfo* board, bool packageRule);

// What a pupil does where Windows asks for an administrator's password.
inline constexpr char kAdministratorsPassword[] =
    "Se Windows chiede la password di un amministratore, chiedi all'insegnante (o al tecnico della "
    "scuola) di scriverla.";

// What the COM4 button of the Windows report does, as the report's action.
inline constexpr char kSetCom4Action[] =
    "Premi \"Assegna COM4 alla scheda\": Windows ti chiede il consenso di un amministratore, "
    "poi Brenvale si riavvia da solo.\nSe Windows chiede la password di un amministratore, chiedi "
    "all'insegnante (o al tecnico della scuola) di scriverla.";

// The report when the user declined Windows' consent prompt for the COM4
// helper; code is the system's (ERROR_CANCELLED).
PortReport DeclinedConsentReport(unsigned long code);

// Where the Windows report cannot start the COM4 helper: its action.
inline constexpr char kAskForCom4Action[] =
    "Chiedi all'insegnante (o al tecnico della scuola) di assegnare COM4 alla scheda: serve un "
    "amministratore.";
// Its details' first part, before the steps by hand: where Brenvale has no
// helper beside it (an install for one user, a zip).
std::string NoCom4HelperDetails();
// Or where the helper is in a place that others than administrators may
// change: part (a file or folder), who (the account, "" where unknown); or
// where that could not be told, the system's reason.
std::string UnsafeCom4HelperDetails(const std::string& part, const std::string& who,
                                    const std::string& reason);
// The same as a report of its own, for a helper found unsafe only once its
// button was pressed.
PortReport UnsafeCom4HelperReport(const std::string& part, const std::string& who,
                                  const std::string& reason);

// Which of two installs of Brenvale side by side is running.
enum class RunningInstall { kAllUsers, kThisUser, kOther };
// For the details, where Windows lists Brenvale installed for all users
// (the MSI or the installer) and for this user too, in these folders.
std::string TwoInstallsNote(const std::string& allUsers, const std::string& thisUser,
                            RunningInstall running);

// For a board that Windows sees, by its USB ids, without a driver: what to
// install, and where Device Manager shows it.
PortReport NoDriverReport(const SerialPortInfo& board);

// "Arduino Uno", "Arduino", "compatibile Arduino con chip CH340" and the like for
// the USB ids of Arduino boards and of the USB chips of common clones; empty
// for anything else.
std::string ArduinoKind(const UsbId& id);

// Whether the ids are those of an Arduino Uno: the ones that the Debian
// package's udev rule names COM4.
bool IsArduinoUno(const UsbId& id);

// Whether the port's USB ids are those of an Arduino board or a clone's chip.
bool LooksLikeArduino(const SerialPortInfo& port);

// The first port that looks like an Arduino board, or nullptr; a board
// without a driver has no port, and is not one.
const SerialPortInfo* FirstBoard(const std::vector<SerialPortInfo>& ports);

// The text with every {} replaced by the port's name.
std::string FillPort(std::string text, const std::string& port);

// "a, b, c".
std::string Joined(const std::vector<std::string>& items);
// "a, b o c".
std::string JoinedOr(const std::vector<std::string>& items);

// A udev rule that calls the board with these ids /dev/COM4, lets the user
// of the open session use it and keeps ModemManager from probing it, as the
// Debian package's rule does for an Uno.
std::string UdevRuleLine(const UsbId& id);

// For a COM4 that does not exist: the ports there are (and boards without a
// driver), which of them is the board, and how this system makes it COM4.
PortReport ReportOfMissingPort(const std::vector<SerialPortInfo>& ports, const Com4Way& way);

// For a port that other programs hold; holders as "arduino (PID 4242)",
// empty where the system does not say. board: the port's USB ids where
// known, for the rule that keeps ModemManager off a board that the package's
// rule does not name.
PortReport ReportOfBusyPort(const std::vector<std::string>& holders,
                            const std::optional<UsbId>& board = std::nullopt,
                            bool packageRule = false);

// For a port the user may not open: the group that owns the device and the
// user's own name, for whoever helps. packageRule: as for UdevWay.
PortReport ReportOfForbiddenPort(const std::string& group, const std::string& user,
                                 bool packageRule = false);

}  // namespace brenvale
