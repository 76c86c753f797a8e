#include "system_ports.h"

#include <cctype>

#include "port_claim.h"
#include "port_listing.h"
#include "port_reports.h"
#include "system_message.h"
#include "upload_failure.h"
#include "windows_api.h"

namespace brenvale::upload {
namespace {

// "COM" and a number from 1 to 256, in either case, as the user names a port.
bool IsComName(const std::string& name) {
  if (name.size() < 4 || name.size() > 6 ||
      name.find_first_not_of("0123456789", 3) != std::string::npos || name[3] == '0') {
    return false;
  }
  const auto upper = [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  return upper(name[0]) == 'C' && upper(name[1]) == 'O' && upper(name[2]) == 'M' &&
         std::stoi(name.substr(3)) <= 256;
}

// The port that would not open, and the system's reason for it.
PortReport Refused(const std::string& port, const std::string& reason, const std::string& what,
                   const std::string& action) {
  return {"Impossibile usare la porta " + port + ": " + what, action, SystemReasonLine(reason)};
}

// 0 when the port opens (and it is closed again at once), else the reason.
DWORD OpenFailure(const std::string& port) {
  const std::wstring device = L"\\\\.\\" + WideFromUtf8(port);
  HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return GetLastError();
  }
  CloseHandle(handle);
  return 0;
}

}  // namespace

const char* const kCom4 = "COM4";
const char* const kPortPlaceholder = "COMn";
const char* const kUsageReference = " (vedi LEGGIMI.txt, capitolo 3)";
const char* const kGuide = "la guida LEGGIMI.txt, nella cartella di Brenvale";

const bool kLookIsQuick = true;
// avrdude.exe's read timeouts (5 s, and 5 s more for each byte) make 10 s
// for the one byte it waits for: 10,8 s an attempt, measured under Wine.
// Two take as long as three elsewhere.
const unsigned kDefaultAttempts = 2;
const std::chrono::milliseconds kOneAttemptAtMost{11500};

bool Com4Exists() {
  wchar_t target[512];
  return QueryDosDeviceW(L"COM4", target, 512) != 0;
}

PortProblem NamedPortProblem(const std::string& name) {
  if (!IsComName(name)) {
    return {"non è il nome di una porta seriale, che si scrive come COM3.", ""};
  }
  wchar_t target[512];
  if (QueryDosDeviceW(WideFromUtf8(name).c_str(), target, 512) == 0) {
    return {"la porta non esiste su questo computer.", SystemMessage(GetLastError())};
  }
  return {};
}

std::vector<SerialPortInfo> SystemPorts() { return ListSerialPorts(); }

std::vector<SerialPortInfo> BoardsWithoutDriver() { return ListBoardsWithoutDriver(); }

// Brenvale, and a loader at work, keep a claim on the port they hold.
std::vector<std::string> KnownHolders(const std::string& port) {
  const std::string holder = PortClaimHolder(WideFromUtf8(port));
  if (holder.empty() || holder.ends_with("(PID " + std::to_string(GetCurrentProcessId()) + ")")) {
    return {};
  }
  return {holder};
}

PortReport HeldPortReport(const std::string& port, const std::vector<std::string>& holders) {
  return BusyPortReport(port, "", holders);
}

// Without opening the port, which would reset the board once more before
// avrdude's own open: the programs that claim it are known, and any other
// holder makes avrdude fail to open it, which ExplainOpenFailure then tells.
void CheckPortCanBeOpened(const std::string& port) {
  if (const std::vector<std::string> holders = KnownHolders(port); !holders.empty()) {
    throw UploadFailure(BusyPortReport(port, "", holders));
  }
}

namespace {

// Why the port would not open: the report for a port that avrdude could
// not open. A port that another program holds answers "access denied" on
// Windows: the port is busy.
void ExplainOpenFailure(const std::string& port) {
  CheckPortCanBeOpened(port);
  const DWORD error = OpenFailure(port);
  switch (error) {
    case 0:
      return;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      throw UploadFailure(BusyPortReport(port, SystemMessage(error), KnownHolders(port)));
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      throw UploadFailure(Refused(port, SystemMessage(error),
                                  "la porta non esiste su questo computer.",
                                  "Ricollega la scheda, poi prova di nuovo."));
    default:
      throw UploadFailure(Refused(port, SystemMessage(error), "la porta non si apre.",
                                  "Scollega e ricollega la scheda, poi prova di nuovo."));
  }
}

}  // namespace

std::string Com4Advice(const BoardPort& board) {
  return "Brenvale usa COM4, e questa scheda è su " + board.path +
         ". Per farla diventare COM4 avvia Brenvale: nel messaggio che dice che COM4 manca, premi "
         "\"Assegna COM4 alla scheda\". I passaggi per farlo a mano sono nella guida LEGGIMI.txt, "
         "capitolo 4.";
}

// Where avrdude could not open the port, the loader looks again for why:
// Windows words its reasons in the system's language.
const AvrdudePortWords& AvrdudeWordsForPorts() {
  static const AvrdudePortWords words{
      .busy = {"cannot open port"},
      .denied = {},
      .gone = {"unable to read", "unable to send", "unable to write"}};
  return words;
}

PortReport BusyReportFromAvrdude(const std::string& port) {
  try {
    ExplainOpenFailure(port);
  } catch (const UploadFailure& failure) {
    return failure.Report();
  }
  return {"Caricamento non riuscito: avrdude non è riuscito ad aprire la porta " + port +
              ", che ora si apre.",
          "Prova di nuovo.", ""};
}

PortReport DeniedReportFromAvrdude(const std::string& port) { return BusyReportFromAvrdude(port); }

}  // namespace brenvale::upload
