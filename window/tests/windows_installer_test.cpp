// The one Windows installer under Wine, in the prefix that WINEPREFIX names:
// a 64-bit one, where the x64 build must land, or a 32-bit one (WINEARCH
// win32), where the x86 build must. For one user and for all the users,
// silent and through its pages: which build landed where, the uninstall
// entry's hive, the Start-menu entries, the upgrade over the previous
// release and over itself, and the removal with nothing left.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace brenvale {
namespace {

using namespace std::chrono_literals;
using testing::Shell;
namespace fs = std::filesystem;

const std::vector<std::string> kBuildFiles = {
    "brenvale.exe", "brenvale-imposta-com4.exe", "avrdude.exe", "brenvale-carica-sketch.exe",
    "brenvale-carica-sketch-finestra.exe"};
const std::vector<std::string> kSharedFiles = {
    "LEGGIMI.txt",       "LICENZA.txt", "avrdude.conf", "AVRDUDE-LEGGIMI.txt", "AVRDUDE-GPL-2.txt",
    "AVRDUDE-GPL-3.txt", "dimmer.hex",  "uninstall.exe", "esempio/dimmer/dimmer.ino"};
const std::vector<std::string> kShortcuts = {"Brenvale.lnk", "Carica lo sketch su Arduino.lnk"};

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}

// A Windows path as a path on this side.
fs::path UnixPath(const std::string& windowsPath) {
  return Shell("winepath -u '" + windowsPath + "' 2>/dev/null").output;
}

std::string WindowsVariable(const std::string& name) {
  return Trimmed(Shell("wine cmd /c echo %" + name + "% 2>/dev/null").output);
}

bool SixtyFourBitPrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  return prefix != nullptr && fs::exists(fs::path(prefix) / "drive_c/windows/syswow64");
}

// The machine a PE file is built for: 0x8664 (x64), 0x14c (x86), or 0.
unsigned Machine(const fs::path& exe) {
  std::ifstream in(exe, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 0x40) {
    return 0;
  }
  const std::size_t pe = bytes[0x3c] | (bytes[0x3d] << 8U) | (bytes[0x3e] << 16U);
  if (pe + 6 > bytes.size() || bytes[pe] != 'P' || bytes[pe + 1] != 'E') {
    return 0;
  }
  return bytes[pe + 4] | (bytes[pe + 5] << 8U);
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One of the two ways to install: for the current user (HKCU, the user's
// programs folder and Start menu) or for all the users (HKLM, Program
// Files, the Start menu of every account).
struct Mode {
  const char* name;
  const char* switches;
  const char* hive;
};
const Mode kForMe{"per user", "/S", "HKCU"};
const Mode kForAll{"all users", "/S /ALLUSERS", "HKLM"};

class WindowsInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const bool x64 = SixtyFourBitPrefix();
    build = x64 ? BRENVALE_WINDOWS_BUILD_DIR : BRENVALE_WINDOWS_X86_BUILD_DIR;
    machine = x64 ? 0x8664 : 0x14c;
    // reg.exe reads the 32-bit view in WoW64; the installer writes the
    // native one, which Windows' "App installate" lists.
    view = x64 ? " /reg:64" : "";
    userFolder = UnixPath(WindowsVariable("LOCALAPPDATA") + "\\Programs\\Brenvale");
    allFolder = UnixPath("C:\\Program Files\\Brenvale");
    userMenu = UnixPath(WindowsVariable("APPDATA") + "\\Microsoft\\Windows\\Start Menu\\Programs");
    allMenu =
        UnixPath(WindowsVariable("ProgramData") + "\\Microsoft\\Windows\\Start Menu\\Programs");
    for (const fs::path& folder : {userFolder, allFolder}) {
      ASSERT_FALSE(fs::exists(folder)) << "installed before the test: " << folder;
    }
  }

  const fs::path& Folder(const Mode& mode) const {
    return &mode == &kForAll ? allFolder : userFolder;
  }
  const fs::path& Menu(const Mode& mode) const { return &mode == &kForAll ? allMenu : userMenu; }

  // The uninstall entry as reg prints it, or "" when there is none.
  std::string Entry(const Mode& mode) const {
    const testing::ShellResult entry =
        Shell(std::string("wine reg query '") + mode.hive +
              "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brenvale'" + view +
              " 2>/dev/null");
    return entry.status == 0 ? entry.output : "";
  }

  static int Install(const std::string& installer, const Mode& mode) {
    return Shell("wine '" + installer + "' " + mode.switches + " 2>/dev/null").status;
  }

  // The uninstaller returns at once and runs on from a copy of itself;
  // waits for its folder to go, or 20 s.
  void Uninstall(const Mode& mode) const {
    Shell("wine '" + (Folder(mode) / "uninstall.exe").string() + "' /S 2>/dev/null");
    for (int look = 0; look < 200 && fs::exists(Folder(mode) / "uninstall.exe"); ++look) {
      std::this_thread::sleep_for(100ms);
    }
  }

  // The build meant for this system, file for file, its machine checked,
  // with the shared files, the entry in the mode's hive and the menu's
  // entries.
  void ExpectInstalled(const Mode& mode) const {
    const fs::path& folder = Folder(mode);
    for (const std::string& file : kBuildFiles) {
      EXPECT_EQ(Machine(folder / file), machine) << mode.name << ": " << file;
      EXPECT_TRUE(Contents(folder / file) == Contents(fs::path(build) / file))
          << mode.name << ": " << file << " is not the one of " << build;
    }
    for (const std::string& file : kSharedFiles) {
      EXPECT_TRUE(fs::exists(folder / file)) << mode.name << ": " << file;
    }
    for (const std::string& shortcut : kShortcuts) {
      EXPECT_TRUE(fs::exists(Menu(mode) / shortcut)) << mode.name << ": " << shortcut;
    }
    const std::string entry = Entry(mode);
    EXPECT_NE(entry.find("uninstall.exe"), std::string::npos) << mode.name << ": " << entry;
    const std::string location = &mode == &kForAll ? "C:\\Program Files\\Brenvale" : "Programs\\Brenvale";
    EXPECT_NE(entry.find(location), std::string::npos) << mode.name << ": " << entry;
  }

  void ExpectGone(const Mode& mode) const {
    EXPECT_FALSE(fs::exists(Folder(mode))) << mode.name << ", left behind: " << Folder(mode);
    for (const std::string& shortcut : kShortcuts) {
      EXPECT_FALSE(fs::exists(Menu(mode) / shortcut)) << mode.name << ", left behind: " << shortcut;
    }
    EXPECT_EQ(Entry(mode), "") << mode.name << ", left behind: the uninstall entry";
  }

  std::string build;
  unsigned machine = 0;
  std::string view;
  fs::path userFolder, allFolder, userMenu, allMenu;
};

TEST_F(WindowsInstallerTest, SilentInEitherModeInstallsTheNativeBuildUpgradesAndTakesItAll) {
  for (const Mode* mode : {&kForMe, &kForAll}) {
    ASSERT_EQ(Install(BRENVALE_WINDOWS_INSTALLER, *mode), 0) << mode->name;
    ExpectInstalled(*mode);
    const Mode& other = mode == &kForMe ? kForAll : kForMe;
    EXPECT_FALSE(fs::exists(Folder(other))) << mode->name;
    EXPECT_EQ(Entry(other), "") << mode->name;

    // Marked, to tell the old file from the new copy.
    const fs::path exe = Folder(*mode) / "brenvale.exe";
    fs::last_write_time(exe, fs::file_time_type::clock::now() - 24h);
    const auto marked = fs::last_write_time(exe);
    ASSERT_EQ(Install(BRENVALE_WINDOWS_INSTALLER, *mode), 0) << mode->name << ", upgrade";
    EXPECT_NE(fs::last_write_time(exe), marked) << mode->name << ": the upgrade kept the old exe";
    ExpectInstalled(*mode);

    Uninstall(*mode);
    ExpectGone(*mode);
  }
}

// Each install keeps to its own folder, entry and menu: removing the one
// leaves the other working.
TEST_F(WindowsInstallerTest, AnInstallForMeAndOneForAllStandSideBySide) {
  ASSERT_EQ(Install(BRENVALE_WINDOWS_INSTALLER, kForAll), 0);
  ASSERT_EQ(Install(BRENVALE_WINDOWS_INSTALLER, kForMe), 0);
  ExpectInstalled(kForAll);
  ExpectInstalled(kForMe);
  Uninstall(kForMe);
  ExpectGone(kForMe);
  ExpectInstalled(kForAll);
  Uninstall(kForAll);
  ExpectGone(kForAll);
}

// The previous release's installer: x64 only, for the current user.
TEST_F(WindowsInstallerTest, UpgradesTheInstallOfThePreviousRelease) {
  if (machine != 0x8664) {
    GTEST_SKIP() << "the previous release ran on 64-bit Windows only";
  }
  ASSERT_EQ(Install(BRENVALE_PREVIOUS_INSTALLER, kForMe), 0);
  ASSERT_NE(Entry(kForMe), "");
  ASSERT_EQ(Install(BRENVALE_WINDOWS_INSTALLER, kForMe), 0);
  ExpectInstalled(kForMe);
  EXPECT_EQ(Contents(userFolder / "uninstall.exe").substr(0, 2), "MZ");
  EXPECT_EQ(Machine(userFolder / "uninstall.exe"), 0x14cU) << "the old uninstaller stayed";
  Uninstall(kForMe);
  ExpectGone(kForMe);
}

}  // namespace
}  // namespace brenvale
