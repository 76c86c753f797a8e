#include "system_ports.h"

#include <cctype>

#include "control_ids.h"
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

bool IsCom4(const std::string& port) { return IsComName(port) && port.substr(3) == "4"; }

// The visible window of a running Brenvale, which holds COM4 while it shows.
HWND BrenvaleWindow() {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, kForm1WindowClass, nullptr)) != nullptr) {
    if (IsWindowVisible(window) != 0) {
      return window;
    }
  }
  return nullptr;
}

std::string Refused(const std::string& port, const std::string& reason, const std::string& what) {
  return "Impossibile usare la porta " + port + " (" + reason + ")" + what;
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

bool Com4Exists() {
  wchar_t target[512];
  return QueryDosDeviceW(L"COM4", target, 512) != 0;
}

std::string NamedPortProblem(const std::string& name) {
  if (!IsComName(name)) {
    return ": non è il nome di una porta seriale, che si scrive come COM3.";
  }
  wchar_t target[512];
  if (QueryDosDeviceW(WideFromUtf8(name).c_str(), target, 512) == 0) {
    return " (" + SystemMessage(GetLastError()) + "): la porta non esiste su questo computer.";
  }
  return {};
}

std::vector<SerialPortInfo> SystemPorts() { return ListSerialPorts(); }

std::vector<SerialPortInfo> BoardsWithoutDriver() { return ListBoardsWithoutDriver(); }

std::vector<std::string> KnownHolders(const std::string& port) {
  HWND brenvale = IsCom4(port) ? BrenvaleWindow() : nullptr;
  if (brenvale == nullptr) {
    return {};
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(brenvale, &pid);
  return {"Brenvale (PID " + std::to_string(pid) + ")"};
}

// A port that another program holds answers "access denied" on Windows:
// the port is busy. Brenvale is known by its window without opening the
// port, which would restart the board.
void CheckPortCanBeOpened(const std::string& port) {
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
      throw UploadFailure(
          Refused(port, SystemMessage(error), ": la porta non esiste su questo computer."));
    default:
      throw UploadFailure(Refused(port, SystemMessage(error), "."));
  }
}

std::string Com4Advice(const BoardPort& board) {
  return "Brenvale usa COM4, e questa scheda è su " + board.path +
         ". Per farla diventare COM4 avvia Brenvale e, nel messaggio che dice che COM4 manca, "
         "premi \"Imposta la scheda su COM4\"; oppure segui la guida, LEGGIMI.txt, capitolo 4.";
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

std::string BusyReportFromAvrdude(const std::string& port) {
  try {
    CheckPortCanBeOpened(port);
  } catch (const UploadFailure& failure) {
    return failure.what();
  }
  return "Caricamento non riuscito: avrdude non è riuscito ad aprire la porta " + port +
         ", che ora si apre. Prova di nuovo.";
}

std::string DeniedReportFromAvrdude(const std::string& port) { return BusyReportFromAvrdude(port); }

}  // namespace brenvale::upload
