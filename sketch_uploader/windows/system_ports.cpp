#include "system_ports.h"

#include "port_claim.h"
#include "port_listing.h"
#include "port_name.h"
#include "port_reports.h"
#include "system_message.h"
#include "upload_failure.h"
#include "windows_api.h"

namespace brenvale::upload {
namespace {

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
  if (ComPortNumber(name) == 0) {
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
  const unsigned number = ComPortNumber(port);
  const std::string holder = number == 0 ? std::string() : PortClaimHolder(number);
  if (holder.empty() || holder.ends_with("(PID " + std::to_string(GetCurrentProcessId()) + ")")) {
    return {};
  }
  return {holder};
}

PortReport HeldPortReport(const std::string& port, const std::vector<std::string>& holders) {
  return BusyPortReport(port, "", holders);
}

// Windows lets every user open a port.
void CheckUserMayOpenPort(const std::string& /*port*/) {}

namespace {

// Why the port would not open: the report for a port that avrdude could
// not open. The programs that claim it are known, and any other holder
// makes the open fail: a port that another program holds answers "access
// denied" on Windows, and the port is busy.
void ExplainOpenFailure(const std::string& port) {
  if (const std::vector<std::string> holders = KnownHolders(port); !holders.empty()) {
    throw UploadFailure(BusyPortReport(port, "", holders));
  }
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
