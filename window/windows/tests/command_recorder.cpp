// Stands in for a program that the one under test starts, such as mmc.exe:
// appends its command line, as UTF-8, to the file that BRENVALE_RECORDED
// names.
#include <cstdio>
#include <cstdlib>

#include "win32.h"

int main() {
  const char* file = std::getenv("BRENVALE_RECORDED");
  if (file == nullptr) {
    return 2;
  }
  const std::wstring line = GetCommandLineW();
  const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  FILE* out = std::fopen(file, "ab");
  if (out == nullptr) {
    return 1;
  }
  std::fprintf(out, "%s\n", utf8.c_str());
  std::fclose(out);
  return 0;
}
