// A stand-in for avrdude.exe in the loader's tests under Wine: it renames
// altro.hex, a sound sketch file of another sketch, over dimmer.hex beside
// it, as another program could once the loader has checked the file, then
// runs avrdude-vero.exe beside it with its own arguments, stdin and output,
// and ends with its status.
#include <string>

#include "windows_api.h"

int wmain() {
  std::wstring folder(32768, L'\0');
  const DWORD size = GetModuleFileNameW(nullptr, folder.data(), static_cast<DWORD>(folder.size()));
  folder.resize(size);
  folder.erase(folder.rfind(L'\\'));
  if (MoveFileExW((folder + L"\\altro.hex").c_str(), (folder + L"\\dimmer.hex").c_str(),
                  MOVEFILE_REPLACE_EXISTING) == 0) {
    return 99;
  }
  // Its own command line, with avrdude-vero.exe for its name.
  std::wstring line = GetCommandLineW();
  const std::size_t nameEnds = line[0] == L'"' ? line.find(L'"', 1) + 1 : line.find(L' ');
  const std::wstring program = folder + L"\\avrdude-vero.exe";
  line = L"\"" + program + L"\"" + (nameEnds < line.size() ? line.substr(nameEnds) : L"");

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &started) == 0) {
    return 98;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(started.hProcess, &status);
  return static_cast<int>(status);
}
