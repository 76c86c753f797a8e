#include "forms_runtime.h"

#include "app_texts.h"
#include "com4_report.h"
#include "serial_error.h"
#include "win32.h"

namespace brenvale {
namespace {

HWND g_owner = nullptr;

// Modal to the window while it is shown. Before it shows, or once it is
// gone, the box is the program's only window: a top-level one, with its own
// button on the taskbar, brought to the foreground.
void ShowBox(const std::wstring& text, UINT icon) {
  const bool owned = g_owner != nullptr && IsWindowVisible(g_owner);
  MessageBoxW(owned ? g_owner : nullptr, text.c_str(), Wide(kAppTitle).c_str(),
              MB_OK | icon | (owned ? MB_APPLMODAL : MB_TASKMODAL | MB_SETFOREGROUND));
}

}  // namespace

void SetMessageOwner(HWND owner) { g_owner = owner; }

void ShowMessage(const std::u16string& text) { ShowBox(Wide(text), 0); }

// A port's report in its three parts, in a task dialog; a missing port's
// has buttons that help make the board COM4.
void ReportError(const std::exception& error) {
  if (const auto* serial = dynamic_cast<const SerialError*>(&error);
      serial != nullptr && !serial->report().action.empty() &&
      ShowPortReport(serial->report(), serial->kind() == SerialError::Kind::kMissing,
                     g_owner != nullptr && IsWindowVisible(g_owner) ? g_owner : nullptr)) {
    return;
  }
  ShowBox(WideFromUtf8(ErrorReportText(error)), MB_ICONERROR);
}

void EndEventLoop(int status) { PostQuitMessage(status); }

}  // namespace brenvale
