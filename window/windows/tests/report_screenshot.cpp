// Saves the program's error report, with its details open, as the user sees
// it (frame included), for its picture in docs/developers/window-and-reports.md:
//   report_screenshot SECONDS DETAILS-BUTTON FILE.bmp
// waits up to SECONDS for the report, presses the button of that caption
// ("Mostra i passaggi per farlo a mano"), saves the window as a 24-bit BMP
// and closes the report.
#include <cstdlib>
#include <fstream>
#include <string>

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
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied =
      BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY) != 0;
  SelectObject(memory, old);
  const DWORD imageBytes = ((static_cast<DWORD>(width) * 3 + 3) & ~3U) * static_cast<DWORD>(height);
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = header.bfOffBits + imageBytes;
  info.bmiHeader.biSizeImage = imageBytes;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(pixels), static_cast<std::streamsize>(imageBytes));
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return copied && out.good();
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
