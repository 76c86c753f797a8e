#include "com4_helper_path.h"

#include "com4_setup_status.h"
#include "system_call.h"
#include "win32.h"

namespace brenvale {

bool RunsUnderWow64OnX64() {
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  // Windows 10 1709 on names the system's processor, which may be ARM64.
  using IsWow64Process2Call = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  if (const auto wow64Process2 = SystemCall<IsWow64Process2Call>(kernel32, "IsWow64Process2")) {
    USHORT process = IMAGE_FILE_MACHINE_UNKNOWN;
    USHORT system = IMAGE_FILE_MACHINE_UNKNOWN;
    return wow64Process2(GetCurrentProcess(), &process, &system) != FALSE &&
           process != IMAGE_FILE_MACHINE_UNKNOWN && system == IMAGE_FILE_MACHINE_AMD64;
  }
  // Before it, WOW64 ran 32-bit programs on x64 Windows only (and on
  // Itanium, which Windows 7 left for its servers).
  using IsWow64ProcessCall = BOOL(WINAPI*)(HANDLE, BOOL*);
  const auto wow64Process = SystemCall<IsWow64ProcessCall>(kernel32, "IsWow64Process");
  BOOL wow64 = FALSE;
  return wow64Process != nullptr && wow64Process(GetCurrentProcess(), &wow64) != FALSE &&
         wow64 != FALSE;
}

std::wstring Com4HelperPath(const std::wstring& folder) {
  if (RunsUnderWow64OnX64()) {
    std::wstring x64 = folder + kHelperX64Exe;
    if (GetFileAttributesW(x64.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return x64;
    }
  }
  return folder + com4_setup::kHelperExe;
}

}  // namespace brenvale
