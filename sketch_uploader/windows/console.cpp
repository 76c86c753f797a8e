#include "console.h"

#include <cstdio>

#include "system_message.h"
#include "windows_api.h"

namespace brenvale::upload {
namespace {

// A console shows UTF-16 whatever its code page; a file or a pipe gets the
// UTF-8 bytes.
void Print(DWORD which, std::FILE* stream, std::string_view text) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0) {
    const std::wstring wide = WideFromUtf8(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void PrintOutput(std::string_view text) { Print(STD_OUTPUT_HANDLE, stdout, text); }

void PrintError(std::string_view text) { Print(STD_ERROR_HANDLE, stderr, text); }

bool OutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace brenvale::upload
