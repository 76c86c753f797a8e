#pragma once

#include <string>

namespace brenvale {

// Where Windows has Brenvale installed, each folder "" where it has none:
// for all users by the MSI (its InstallDir under HKLM\Software\Brenvale)
// or by the installer (its uninstall entry under HKLM), in either registry
// view; for this user by the installer (its uninstall entry under HKCU).
// Under Group Policy the MSI installs as SYSTEM, which cannot see a pupil's
// own install, so the two can stand side by side.
struct BrenvaleInstalls {
  std::wstring allUsers;
  std::wstring thisUser;
};
BrenvaleInstalls FindBrenvaleInstalls();

// Whether two folders are the same, whatever their case or a final
// backslash.
bool SameFolder(std::wstring a, std::wstring b);

}  // namespace brenvale
