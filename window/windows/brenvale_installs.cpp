#include "brenvale_installs.h"

#include "win32.h"

namespace brenvale {
namespace {

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" BRENVALE_UNINSTALL_KEY;

// A text value of the key, "" where there is none.
std::wstring Value(HKEY root, const wchar_t* key, const wchar_t* name, REGSAM view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) {
    return {};
  }
  std::wstring value(1024, L'\0');
  DWORD size = static_cast<DWORD>((value.size() - 1) * sizeof(wchar_t));
  DWORD type = 0;
  const bool read =
      RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                       &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ);
  RegCloseKey(opened);
  if (!read) {
    return {};
  }
  value.resize(size / sizeof(wchar_t));
  value.resize(value.find(L'\0') == std::wstring::npos ? value.size() : value.find(L'\0'));
  while (value.size() > 3 && value.back() == L'\\') {
    value.pop_back();  // the MSI keeps its folder with a backslash at the end
  }
  return value;
}

}  // namespace

BrenvaleInstalls FindBrenvaleInstalls() {
  BrenvaleInstalls installs;
  for (const REGSAM view : {REGSAM{KEY_WOW64_64KEY}, REGSAM{KEY_WOW64_32KEY}}) {
    for (const auto& [key, name] : {std::pair{L"Software\\Brenvale", L"InstallDir"},
                                    std::pair{kUninstallKey, L"InstallLocation"}}) {
      if (installs.allUsers.empty()) {
        installs.allUsers = Value(HKEY_LOCAL_MACHINE, key, name, view);
      }
    }
  }
  installs.thisUser = Value(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", 0);
  return installs;
}

bool SameFolder(std::wstring a, std::wstring b) {
  for (std::wstring* folder : {&a, &b}) {
    while (!folder->empty() && folder->back() == L'\\') {
      folder->pop_back();
    }
  }
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace brenvale
