// A program for the runner's tests: what it does with its stdin, by its one
// argument.
//   echo   copies its stdin to its stdout, to the stdin's end
//   none   reads nothing and ends with status 4
//   half   reads 100000 bytes, closes its stdin, and says "closed"
//   late   waits 300 ms, then says how many bytes its stdin holds
//   never  reads nothing and waits 50 s
#include <algorithm>
#include <string>

#include "windows_api.h"

namespace {

// Reads up to limit bytes of stdin (to its end with none); how many.
std::size_t Read(HANDLE in, std::size_t limit, HANDLE out) {
  char block[4096];
  std::size_t total = 0;
  DWORD got = 0;
  while (total < limit &&
         ReadFile(in, block, static_cast<DWORD>(std::min(sizeof block, limit - total)), &got,
                  nullptr) != 0 &&
         got > 0) {
    total += got;
    DWORD wrote = 0;
    if (out != nullptr && WriteFile(out, block, got, &wrote, nullptr) == 0) {
      return total;
    }
  }
  return total;
}

void Say(const std::string& text) {
  DWORD wrote = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &wrote,
            nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc == 2 ? argv[1] : L"";
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const std::size_t all = static_cast<std::size_t>(-1);
  if (mode == L"echo") {
    Read(in, all, GetStdHandle(STD_OUTPUT_HANDLE));
  } else if (mode == L"none") {
    return 4;
  } else if (mode == L"half") {
    Read(in, 100000, nullptr);
    CloseHandle(in);
    Say("closed\n");
  } else if (mode == L"late") {
    Sleep(300);
    Say(std::to_string(Read(in, all, nullptr)) + "\n");
  } else if (mode == L"never") {
    Sleep(50000);
  } else {
    return 2;
  }
  return 0;
}
