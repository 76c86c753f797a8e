// Saves the program's error report, with its details open, as the user sees
// it (frame included), for its picture in docs/developers/window-and-reports.md:
//   report_screenshot SECONDS DETAILS-BUTTON FILE.bmp
// waits up to SECONDS for the report, presses the button of that caption
// ("Mostra i passaggi per farlo a mano"), saves the window as a 24-bit BMP
// and closes the report.
#include <cstdlib>
#include <string>

#include "bmp_file.h"
#include "win32.h"

namespace {

// For EnumWindows: stops at the report, a dialog of the program's title,
// shown, stored through result.
BOOL CALLBACK StopAtReport(HWND window, LPARAM result) {
  wchar_t className[16] = {};
  wchar_t title[64] = {};
  GetClassNameW(window, className, 16);
  GetWindowTextW(window, title, 64);
  if (std::wstring(className) == L"#32770" && std::wstring(title) == L"Brenvale" &&
      IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
  }
  return TRUE;
}

HWND Report() {
  HWND found = nullptr;
  EnumWindows(StopAtReport, reinterpret_cast<LPARAM>(&found));
  return found;
}

void Press(HWND report, const std::wstring& caption) {
  for (HWND child = GetWindow(report, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[128] = {};
    GetWindowTextW(child, text, 128);
    if (caption == text) {
      SendMessageW(child, BM_CLICK, 0, 0);
    }
  }
}

// The window's rectangle of the screen, frame included, as a BMP file.
bool Save(HWND window, const wchar_t* file) {
  RECT frame{};
  GetWindowRect(window, &frame);
  HDC screen = GetDC(nullptr);
  const bool saved = brenvale::testing::SaveAsBmp(screen, frame, file);
  ReleaseDC(nullptr, screen);
  return saved;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 4) {
    return 2;
  }
  HWND report = nullptr;
  for (int wait = std::wcstol(argv[1], nullptr, 10) * 20; report == nullptr && wait > 0; --wait) {
    Sleep(50);
    report = Report();
  }
  if (report == nullptr) {
    return 1;
  }
  Sleep(500);  // the dialog laid out, as a person first sees it
  Press(report, argv[2]);
  Sleep(500);
  RedrawWindow(report, nullptr, nullptr,
               RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const bool saved = Save(report, argv[3]);
  PostMessageW(report, WM_CLOSE, 0, 0);
  return saved ? 0 : 1;
}
