#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "board_search.h"
#include "port_advice.h"

// What each system tells of its serial ports, for finding the board and
// checking its port: unix/system_ports.cpp and windows/system_ports.cpp.
namespace brenvale::upload {

// COM4 as this system names it: "/dev/COM4", "COM4".
extern const char* const kCom4;
// How the usage line shows a port, and where it sends the reader.
extern const char* const kPortPlaceholder;
extern const char* const kUsageReference;
// Where the user's guide is: "la guida LEGGIMI.txt, nella cartella di Brenvale".
extern const char* const kGuide;

// avrdude's attempts to reach the board's bootloader, each of which resets
// the board: how many the loader asks for unless the user says, and how
// long one takes at most here where nothing answers (avrdude's read
// timeout and the reset).
extern const unsigned kDefaultAttempts;
extern const std::chrono::milliseconds kOneAttemptAtMost;

bool Com4Exists();

// Whether a look at the ports (their listing, the holders of one, the
// loader's files) is quick enough for the window's own thread: on Windows
// it asks the system a few questions; on Linux it reads the open files of
// every process, which takes a while.
extern const bool kLookIsQuick;

// Why the port the user named cannot be used as a serial port here: what
// is wrong, as the rest of the sentence "Impossibile usare la porta NAME: ",
// and the system's reason where it gave one; what is "" when it can.
struct PortProblem {
  std::string what;
  std::string reason;
};
PortProblem NamedPortProblem(const std::string& name);

// The serial ports that the system lists.
std::vector<SerialPortInfo> SystemPorts();

// The boards that the system sees with no driver, and so no port (Windows
// only).
std::vector<SerialPortInfo> BoardsWithoutDriver();

// The programs other than this one and those it started that hold the
// port, as far as the system tells without opening it: "brenvale (PID 42)".
std::vector<std::string> KnownHolders(const std::string& port);
// The report for a port that they hold.
PortReport HeldPortReport(const std::string& port, const std::vector<std::string>& holders);

// Throws UploadFailure when the user may not open the port, as its
// permissions tell without opening it. The upload looks for the programs
// that hold it just before avrdude starts.
void CheckUserMayOpenPort(const std::string& port);

// After an upload to a board that is not on COM4: how it becomes COM4, for
// the details of the message that says it is done.
std::string Com4Advice(const BoardPort& board);

// How avrdude words what happened to the port on this system.
struct AvrdudePortWords {
  std::vector<std::string> busy;
  std::vector<std::string> denied;
  std::vector<std::string> gone;
};
const AvrdudePortWords& AvrdudeWordsForPorts();

// The report for a port that avrdude found busy or forbidden.
PortReport BusyReportFromAvrdude(const std::string& port);
PortReport DeniedReportFromAvrdude(const std::string& port);

}  // namespace brenvale::upload
