#include "com4_report.h"

// clang-format off
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <optional>
#include <vector>

#include "administrators_only.h"
#include "app_texts.h"
#include "brenvale_installs.h"
#include "com4_helper_path.h"
#include "com4_setup_status.h"
#include "newer_windows.h"
#include "port_listing.h"
#include "program_folder.h"
#include "system_call.h"
#include "task_dialog.h"

namespace brenvale {
namespace {

constexpr int kSetCom4 = 100;
constexpr int kOpenDeviceManager = 101;
// "Chiudi", in place of an OK: the program ends once the report is closed.
// It has the ID of a Cancel, so that Esc presses it on every system: Wine's
// task dialog closes on Esc only through a button of that ID.
constexpr int kClose = IDCANCEL;

std::wstring SystemFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder) + L"\\" + name;
}

void Tell(HWND owner, const std::string& text) {
  MessageBoxW(owner, WideFromUtf8(text).c_str(), Wide(kAppTitle).c_str(), MB_OK | MB_ICONERROR);
}

// ShellExecuteExW, from a shell32 loaded once a button needs it, not at
// every start.
ShellExecuteExCall SystemShellExecute() {
  static const HMODULE shell32 = LoadSystemLibrary(L"shell32.dll");
  return SystemCall<ShellExecuteExCall>(shell32, "ShellExecuteExW");
}

// The system's error, or ERROR_SUCCESS.
DWORD Execute(SHELLEXECUTEINFOW& run, ShellExecuteExCall call = SystemShellExecute()) {
  if (call == nullptr) {
    return ERROR_PROC_NOT_FOUND;
  }
  run.cbSize = sizeof run;
  return call(&run) != FALSE ? ERROR_SUCCESS : GetLastError();
}

// Device Manager, by the full path of the console that shows it.
void OpenDeviceManager(HWND report) {
  const std::wstring console = SystemFile(L"mmc.exe");
  SHELLEXECUTEINFOW run{};
  run.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  run.hwnd = report;
  run.lpVerb = L"open";
  run.lpFile = console.c_str();
  run.lpParameters = L"devmgmt.msc";
  run.nShow = SW_SHOWNORMAL;
  if (const DWORD error = Execute(run); error != ERROR_SUCCESS && error != ERROR_CANCELLED) {
    Tell(report,
         "Impossibile aprire Gestione dispositivi.\nAprila tu: scrivi \"Gestione dispositivi\" "
         "nel menu Start e premi Invio.\n\nMotivo indicato dal sistema: " +
             SystemMessage(error));
  }
}

// Starts the helper by its full path, elevated: Windows asks for consent.
// Its status once it has ended; kRefused where it did not run, after a
// report of why.
DWORD RunHelper(const std::wstring& helper, const std::string& device, ShellExecuteExCall call) {
  const std::wstring argument = L"\"" + WideFromUtf8(device) + L"\"";
  SHELLEXECUTEINFOW run{};
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  run.lpVerb = L"runas";
  run.lpFile = helper.c_str();
  run.lpParameters = argument.c_str();
  run.nShow = SW_SHOWNORMAL;
  if (const DWORD error = Execute(run, call); error != ERROR_SUCCESS) {
    ShowPortReport(error == ERROR_CANCELLED
                       ? DeclinedConsentReport(error)
                       : PortReport{"Impossibile avviare brenvale-imposta-com4.exe, che assegna "
                                    "COM4 alla scheda.",
                                    "Assegna COM4 a mano: guida, capitolo 4.",
                                    "Motivo indicato dal sistema: " + SystemMessage(error)},
                   false, nullptr);
    return com4_setup::kRefused;
  }
  if (run.hProcess == nullptr) {
    return com4_setup::kRefused;
  }
  WaitForSingleObject(run.hProcess, INFINITE);
  DWORD status = com4_setup::kRefused;
  GetExitCodeProcess(run.hProcess, &status);
  CloseHandle(run.hProcess);
  return status;
}

// A new Brenvale, now that the board is COM4; this one ends as it would.
void StartAgain() {
  const std::wstring self = ProgramPath();
  if (self.empty()) {
    return;
  }
  std::wstring command = L"\"" + self + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

// The ports there are; where the listing fails, none: no board then, and the
// button for Device Manager.
std::vector<SerialPortInfo> PortsOrNone() {
  try {
    return ListSerialPorts();
  } catch (...) {
    return {};
  }
}

HRESULT CALLBACK Events(HWND dialog, UINT event, WPARAM wParam, LPARAM, LONG_PTR standsAlone) {
  if (event == TDN_CREATED && standsAlone != 0) {
    SetForegroundWindow(dialog);  // the program's only window
  }
  if (event == TDN_BUTTON_CLICKED && static_cast<int>(wParam) == kOpenDeviceManager) {
    OpenDeviceManager(dialog);
    return S_FALSE;  // the report stays, with its steps
  }
  return S_OK;
}

// The label of the expanded details' control: "Nascondi i passaggi" for
// "Mostra i passaggi per farlo a mano", "Nascondi i dettagli" else.
std::string HideLabel(const std::string& showLabel) {
  return showLabel.rfind("Mostra i passaggi", 0) == 0 ? "Nascondi i passaggi"
                                                      : "Nascondi i dettagli";
}

PortReport UnsafeReport(const OpenPart& open) {
  return UnsafeCom4HelperReport(Utf8FromWide(open.path), Utf8FromWide(open.who),
                                open.error == ERROR_SUCCESS ? "" : SystemMessage(open.error));
}

std::string UnsafeDetails(const OpenPart& open) {
  return UnsafeCom4HelperDetails(Utf8FromWide(open.path), Utf8FromWide(open.who),
                                 open.error == ERROR_SUCCESS ? "" : SystemMessage(open.error));
}

// What the report of a missing COM4 offers for the board: the helper to
// start with its button, or why there is none, in place of the button.
struct Com4Offer {
  std::string device;   // the board's instance id
  std::wstring helper;  // "" where none may be started
  std::string action;   // in place of the report's own, "" for none
  std::string details;  // before the report's own
};

// Both installs, where Windows lists Brenvale for all users and for this
// user, and which one runs.
std::string InstallsNote() {
  const BrenvaleInstalls installs = FindBrenvaleInstalls();
  if (installs.allUsers.empty() || installs.thisUser.empty()) {
    return {};
  }
  const std::wstring here = ProgramFolder();
  const RunningInstall running = SameFolder(here, installs.allUsers)   ? RunningInstall::kAllUsers
                                 : SameFolder(here, installs.thisUser) ? RunningInstall::kThisUser
                                                                       : RunningInstall::kOther;
  return TwoInstallsNote(Utf8FromWide(installs.allUsers), Utf8FromWide(installs.thisUser),
                         running) +
         "\n\n";
}

Com4Offer OfferFor(const std::vector<SerialPortInfo>& ports) {
  Com4Offer offer;
  offer.details = InstallsNote();
  const SerialPortInfo* board = FirstBoard(ports);
  if (board == nullptr || board->device.empty()) {
    return offer;
  }
  offer.device = board->device;
  const std::wstring helper = Com4HelperPath(ProgramFolder() + L"\\");
  if (GetFileAttributesW(helper.c_str()) == INVALID_FILE_ATTRIBUTES) {
    offer.action = kAskForCom4Action;
    offer.details = NoCom4HelperDetails() + "\n\n" + offer.details;
  } else if (const std::optional<OpenPart> open = FirstPartOpenToOthers(helper)) {
    offer.action = kAskForCom4Action;
    offer.details = UnsafeDetails(*open) + "\n\n" + offer.details;
  } else {
    offer.helper = helper;
    offer.action = kSetCom4Action;
  }
  return offer;
}

}  // namespace

bool SetBoardToCom4(const std::wstring& helper, const std::string& device,
                    ShellExecuteExCall shellExecute, const ReadGuard& read) {
  // Asked again at the last moment: no consent is asked for a helper that
  // others may have changed since the report was shown.
  if (const std::optional<OpenPart> open = FirstPartOpenToOthers(helper, read)) {
    ShowPortReport(UnsafeReport(*open), false, nullptr);
    return false;
  }
  const DWORD status = RunHelper(helper, device, shellExecute);
  if (status == com4_setup::kUnsafePlace) {
    // The helper judged its place itself, elevated, and showed nothing.
    ShowPortReport(UnsafeReport(FirstPartOpenToOthers(helper, read).value_or(OpenPart{helper, {}})),
                   false, nullptr);
  }
  if (status != com4_setup::kReady) {
    return false;
  }
  StartAgain();
  return true;
}

bool ShowPortReport(const PortReport& report, bool missingCom4, HWND owner) {
  const TaskDialogCall show = TaskDialogFunction();
  if (show == nullptr) {
    return false;
  }
  const Com4Offer offer = missingCom4 ? OfferFor(PortsOrNone()) : Com4Offer{};
  std::vector<TASKDIALOG_BUTTON> buttons;
  if (!offer.helper.empty()) {
    buttons.push_back({kSetCom4, L"Assegna COM4 alla scheda"});
  } else if (missingCom4) {
    buttons.push_back({kOpenDeviceManager, L"Apri Gestione dispositivi"});
  }
  buttons.push_back({kClose, L"Chiudi"});
  const std::wstring title = Wide(kAppTitle);
  const std::wstring problem = WideFromUtf8(report.problem);
  const std::wstring action = WideFromUtf8(offer.action.empty() ? report.action : offer.action);
  const std::wstring details = WideFromUtf8(offer.details + report.details);
  const std::wstring label = WideFromUtf8(report.detailsLabel);
  const std::wstring hide = WideFromUtf8(HideLabel(report.detailsLabel));
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = problem.c_str();
  config.pszContent = action.c_str();
  if (!details.empty()) {
    config.pszExpandedInformation = details.c_str();
    config.pszCollapsedControlText = label.c_str();
    config.pszExpandedControlText = hide.c_str();
  }
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.nDefaultButton = kClose;  // Enter closes it, as Esc does
  config.pfCallback = Events;
  config.lpCallbackData = owner == nullptr ? 1 : 0;
  int pressed = kClose;
  if (FAILED(show(&config, &pressed, nullptr, nullptr))) {
    return false;
  }
  if (pressed == kSetCom4) {
    SetBoardToCom4(offer.helper, offer.device, SystemShellExecute());
  }
  return true;
}

}  // namespace brenvale
