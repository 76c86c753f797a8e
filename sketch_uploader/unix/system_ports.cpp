#include "system_ports.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "file_text.h"
#include "port_listing.h"
#include "port_reports.h"
#include "upload_failure.h"

namespace brenvale::upload {
namespace {

std::string SystemReason(int error) { return std::system_category().message(error); }

PortReport AccessDeniedReport(const std::string& path, int error) {
  return DeniedPortReport(path, SystemReason(error), OwningGroup(path), UserName());
}

// Whether the character device is a terminal line, as sysfs tells without
// opening it (an open resets the board): its class is tty. Pseudo-terminals'
// slaves (majors 136 to 143) are not in sysfs; where sysfs tells nothing,
// the device is taken as it is.
bool IsTerminal(dev_t device) {
  const unsigned major = ::major(device);
  if (major >= 136 && major <= 143) {
    return true;
  }
  std::error_code error;
  const std::filesystem::path subsystem =
      std::filesystem::canonical("/sys/dev/char/" + std::to_string(major) + ":" +
                                     std::to_string(::minor(device)) + "/subsystem",
                                 error);
  return error || subsystem.filename() == "tty";
}

// Whether the holder, "avrdude (PID 42)", is this program or one it started.
bool IsOwn(const std::string& holder) {
  const std::size_t at = holder.rfind("(PID ");
  if (at == std::string::npos) {
    return false;
  }
  const long pid = std::strtol(holder.c_str() + at + 5, nullptr, 10);
  if (pid == ::getpid()) {
    return true;
  }
  const std::string line = FirstLine("/proc/" + std::to_string(pid) + "/stat");
  // "42 (avrdude) S 41 ...": the parent's pid follows the state.
  const std::size_t end = line.rfind(')');
  if (end == std::string::npos || line.size() < end + 5) {
    return false;
  }
  return std::strtol(line.c_str() + end + 4, nullptr, 10) == ::getpid();
}

}  // namespace

const char* const kCom4 = "/dev/COM4";
const char* const kPortPlaceholder = "PERCORSO";
const char* const kUsageReference = " (vedi man brenvale-carica-sketch)";
const char* const kGuide = "la guida /usr/share/doc/brenvale/LEGGIMI";

const bool kLookIsQuick = false;
// avrdude waits 5 s for an answer: 5,6 s an attempt, measured.
const unsigned kDefaultAttempts = 3;
const std::chrono::milliseconds kOneAttemptAtMost{6000};

bool Com4Exists() { return ::access(kCom4, F_OK) == 0; }

PortProblem NamedPortProblem(const std::string& name) {
  struct stat info = {};
  if (::stat(name.c_str(), &info) != 0) {
    return {"la porta non esiste su questo computer.", SystemReason(errno)};
  }
  if (!S_ISCHR(info.st_mode) || !IsTerminal(info.st_rdev)) {
    return {"non è una porta seriale.", ""};
  }
  return {};
}

std::vector<SerialPortInfo> SystemPorts() { return ListSerialPorts(); }

// A board that Linux sees has its driver in the kernel.
std::vector<SerialPortInfo> BoardsWithoutDriver() { return {}; }

std::vector<std::string> KnownHolders(const std::string& port) {
  std::vector<std::string> holders = ProgramsUsing(port);
  std::erase_if(holders, [](const std::string& holder) { return IsOwn(holder); });
  return holders;
}

PortReport HeldPortReport(const std::string& port, const std::vector<std::string>& holders) {
  return BusyPortReport(port, SystemReason(EBUSY), holders);
}

void CheckUserMayOpenPort(const std::string& port) {
  if (::access(port.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
    throw UploadFailure(AccessDeniedReport(port, errno));
  }
}

std::string Com4Advice(const BoardPort& board) {
  if (board.usb && IsArduinoUno(*board.usb)) {
    return "Brenvale usa COM4: scollega la scheda e ricollegala, e diventerà /dev/COM4. Lo fa la "
           "regola udev del pacchetto brenvale.";
  }
  return "Brenvale usa COM4: perché questa scheda diventi /dev/COM4 serve una regola udev. "
         "Chiedi all'insegnante (o al tecnico della scuola) di aggiungerla: lo spiega " +
         std::string(kGuide) + ", capitolo 4.";
}

const AvrdudePortWords& AvrdudeWordsForPorts() {
  static const AvrdudePortWords words{.busy = {"Device or resource busy"},
                                      .denied = {"Permission denied"},
                                      .gone = {"No such file or directory"}};
  return words;
}

PortReport BusyReportFromAvrdude(const std::string& port) {
  return BusyPortReport(port, SystemReason(EBUSY), KnownHolders(port));
}

PortReport DeniedReportFromAvrdude(const std::string& port) {
  return AccessDeniedReport(port, EACCES);
}

}  // namespace brenvale::upload
