#include "program_folder.h"

#include "windows_api.h"

namespace brenvale {

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return path.substr(0, path.rfind(L'\\'));
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace brenvale
