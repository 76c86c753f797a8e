#pragma once

#include <string>

namespace brenvale {

// The x64 helper that the 32-bit packages carry beside the 32-bit one.
inline constexpr wchar_t kHelperX64Exe[] = L"brenvale-imposta-com4-x64.exe";

// The COM4 helper for the program in the folder (given with its final
// backslash) to start: the one built with the program, except where a
// 32-bit Brenvale runs on 64-bit Windows. There SetupAPI refuses to install
// devices from a 32-bit process (ERROR_IN_WOW64), so the x64 helper beside
// it is taken, where there is one.
std::wstring Com4HelperPath(const std::wstring& folder);

// True where this is a 32-bit process on 64-bit x86 Windows (WOW64).
bool RunsUnderWow64OnX64();

}  // namespace brenvale
