#include "elevated_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "newer_windows.h"

// Whether the helper goes on elevated from where it is: never from a folder
// that its user may write, whatever the system can do for its DLL search.
namespace brenvale::com4_setup {
namespace {

TEST(ElevatedStartTest, TheHelperGoesNoFurtherFromAFileThatItsUserMayChangeOnAnyWindows) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("brenvale-elevated-start-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path helper = folder / "brenvale-imposta-com4.exe";
  std::ofstream(helper).put('x');
  for (const bool oldest : {true, false}) {
    SCOPED_TRACE(oldest ? "Windows 7 SP1 without KB2533623" : "a newer Windows");
    PretendOldestWindows(oldest);
    EXPECT_FALSE(LimitDllSearchAndTrustOwnPlace(helper.wstring()));
    PretendOldestWindows(false);
  }
  EXPECT_FALSE(LimitDllSearchAndTrustOwnPlace(L""));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brenvale::com4_setup
