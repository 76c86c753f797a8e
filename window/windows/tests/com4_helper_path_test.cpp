// Which COM4 helper the program starts: the x64 one where a 32-bit program
// runs on 64-bit Windows, else its own. The system's WOW64 folder, which
// only 64-bit Windows has, tells the two systems apart here.
#include "com4_helper_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "com4_setup_status.h"
#include "win32.h"

namespace brenvale {
namespace {

bool SystemIs64Bit() {
  wchar_t folder[MAX_PATH] = {};
  return sizeof(void*) == 8 || GetSystemWow64DirectoryW(folder, MAX_PATH) != 0;
}

TEST(Com4HelperPathTest, TheX64HelperOnlyForA32BitProgramOn64BitWindowsAndOnlyWhereItIs) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("brenvale-helpers-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / com4_setup::kHelperExe).put('x');
  std::ofstream(folder / kHelperX64Exe).put('x');
  const std::wstring given = folder.wstring() + L"\\";

  const bool x64 = sizeof(void*) == 4 && SystemIs64Bit();
  EXPECT_EQ(RunsUnderWow64OnX64(), x64);
  EXPECT_EQ(Com4HelperPath(given),
            given + (x64 ? std::wstring(kHelperX64Exe) : std::wstring(com4_setup::kHelperExe)));
  std::filesystem::remove(folder / kHelperX64Exe);
  EXPECT_EQ(Com4HelperPath(given), given + com4_setup::kHelperExe);  // none beside it
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brenvale
