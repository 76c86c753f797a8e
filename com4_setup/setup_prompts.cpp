#include "setup_prompts.h"

#include "setupapi_include.h"
// clang-format off
#include <commctrl.h>
// clang-format on

#include <vector>

#include "system_message.h"
#include "task_dialog.h"

namespace brenvale::com4_setup {
namespace {

constexpr UINT kFront = MB_TASKMODAL | MB_SETFOREGROUND;
// "Chiudi" and "No" have a Cancel's ID, which Esc presses on every system.
constexpr int kClose = IDCANCEL;

HRESULT CALLBACK InFront(HWND dialog, UINT event, WPARAM, LPARAM, LONG_PTR) {
  if (event == TDN_CREATED) {
    SetForegroundWindow(dialog);
  }
  return S_OK;
}

// The pressed button's ID; 0 where the system has no task dialog.
int ShowTaskDialog(const PortReport& report, PCWSTR icon,
                   const std::vector<TASKDIALOG_BUTTON>& buttons) {
  const TaskDialogCall show = TaskDialogFunction();
  if (show == nullptr) {
    return 0;
  }
  const std::wstring problem = WideFromUtf8(report.problem);
  const std::wstring action = WideFromUtf8(report.action);
  const std::wstring details = WideFromUtf8(report.details);
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = L"Brenvale";
  config.pszMainIcon = icon;
  config.pszMainInstruction = problem.c_str();
  config.pszContent = action.c_str();
  if (!details.empty()) {
    config.pszExpandedInformation = details.c_str();
    config.pszCollapsedControlText = L"Mostra i dettagli";
    config.pszExpandedControlText = L"Nascondi i dettagli";
  }
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.nDefaultButton = kClose;
  config.pfCallback = InFront;
  int pressed = 0;
  return SUCCEEDED(show(&config, &pressed, nullptr, nullptr)) ? pressed : 0;
}

int Show(const PortReport& report, PCWSTR icon, UINT boxStyle) {
  const std::vector<TASKDIALOG_BUTTON> buttons =
      (boxStyle & MB_YESNO) != 0 ? std::vector<TASKDIALOG_BUTTON>{{IDYES, L"Sì"}, {kClose, L"No"}}
                                 : std::vector<TASKDIALOG_BUTTON>{{kClose, L"Chiudi"}};
  if (const int pressed = ShowTaskDialog(report, icon, buttons); pressed != 0) {
    return pressed;
  }
  return MessageBoxW(nullptr, WideFromUtf8(ReportText(report)).c_str(), L"Brenvale",
                     boxStyle | kFront);
}

}  // namespace

void MessageBoxPrompts::Done(const PortReport& report) {
  Show(report, TD_INFORMATION_ICON, MB_OK | MB_ICONINFORMATION);
}

void MessageBoxPrompts::Refused(const PortReport& report) {
  Show(report, TD_ERROR_ICON, MB_OK | MB_ICONERROR);
}

bool MessageBoxPrompts::Ask(const PortReport& question) {
  return Show(question, TD_WARNING_ICON, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

}  // namespace brenvale::com4_setup
