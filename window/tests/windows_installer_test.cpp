// The one Windows installer under Wine, in the prefix that WINEPREFIX names:
// a 64-bit one, where the x64 build must land, or a 32-bit one (WINEARCH
// win32), where the x86 build must. For one user and for all the users,
// silent and through its pages: which build landed where, the uninstall
// entry's hive, the Start-menu entries, the COM4 helper only in the
// install for all users, the upgrade over the previous release and over
// itself, and the removal with nothing left.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "pseudo_terminal.h"
#include "wine_ports.h"

namespace brenvale {
namespace {

using namespace std::chrono_literals;
using testing::Shell;
namespace fs = std::filesystem;

const std::vector<std::string> kBuildFiles = {"brenvale.exe", "avrdude.exe",
                                              "brenvale-carica-sketch.exe",
                                              "brenvale-carica-sketch-finestra.exe"};
// Elevated, so only in an install for all users, in Program Files.
constexpr const char* kHelper = "brenvale-imposta-com4.exe";
const std::vector<std::string> kSharedFiles = {
    "LEGGIMI.txt",         "LICENZA.txt",       "avrdude.conf",
    "AVRDUDE-LEGGIMI.txt", "AVRDUDE-GPL-2.txt", "AVRDUDE-GPL-3.txt",
    "dimmer.hex",          "uninstall.exe",     "esempio/dimmer/dimmer.ino"};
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
  const std::size_t pe = std::size_t{bytes[0x3c]} | (std::size_t{bytes[0x3d]} << 8U) |
                         (std::size_t{bytes[0x3e]} << 16U);
  if (pe + 6 > bytes.size() || bytes[pe] != 'P' || bytes[pe + 1] != 'E') {
    return 0;
  }
  return unsigned{bytes[pe + 4]} | (unsigned{bytes[pe + 5]} << 8U);
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The exes in the folder whose manifests ask for administrator rights.
std::vector<std::string> ExesAskingForAdministrator(const fs::path& folder) {
  std::vector<std::string> asking;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".exe" &&
        Contents(entry.path()).find("level=\"requireAdministrator\"") != std::string::npos) {
      asking.push_back(entry.path().filename().string());
    }
  }
  return asking;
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

  // The driver of the pages: its status, and what it printed.
  static testing::ShellResult Wizard(const std::string& arguments) {
    return Shell("wine '" BRENVALE_WIZARD_DRIVER "' " + arguments + " 2>/dev/null");
  }
  static void Click(const std::string& button) {
    EXPECT_EQ(Wizard("click '" + button + "'").status, 0) << "no button " << button;
  }
  // Waits for the page (or message box) that shows the text.
  static void Page(const std::string& text) {
    ASSERT_EQ(Wizard("wait-text 30 '" + text + "'").status, 0)
        << "not shown: " << text << "\nshown:\n"
        << Wizard("texts").output;
  }

  static int Install(const std::string& installer, const Mode& mode) {
    return Shell("wine '" + installer + "' " + mode.switches + " 2>/dev/null").status;
  }

  // uninstall.exe waits for the uninstaller and hands on its exit code;
  // the folder goes once both have ended: waits for that, or 20 s.
  int Uninstall(const Mode& mode) const {
    const int status =
        Shell("wine '" + (Folder(mode) / "uninstall.exe").string() + "' /S 2>/dev/null").status;
    for (int look = 0; look < 200 && fs::exists(Folder(mode)); ++look) {
      std::this_thread::sleep_for(100ms);
    }
    return status;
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
    // The COM4 helper, which asks for an administrator, only where only
    // administrators can write.
    if (&mode == &kForAll) {
      EXPECT_EQ(Machine(folder / kHelper), machine) << mode.name << ": " << kHelper;
      EXPECT_TRUE(Contents(folder / kHelper) == Contents(fs::path(build) / kHelper)) << mode.name;
      EXPECT_EQ(ExesAskingForAdministrator(folder), std::vector<std::string>{kHelper}) << mode.name;
    } else {
      EXPECT_FALSE(fs::exists(folder / kHelper)) << mode.name;
      EXPECT_EQ(ExesAskingForAdministrator(folder), std::vector<std::string>{}) << mode.name;
    }
    for (const std::string& shortcut : kShortcuts) {
      EXPECT_TRUE(fs::exists(Menu(mode) / shortcut)) << mode.name << ": " << shortcut;
    }
    const std::string entry = Entry(mode);
    EXPECT_NE(entry.find("uninstall.exe"), std::string::npos) << mode.name << ": " << entry;
    const std::string location =
        &mode == &kForAll ? "C:\\Program Files\\Brenvale" : "Programs\\Brenvale";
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

    EXPECT_EQ(Uninstall(*mode), 0) << mode->name;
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

// Through the pages, as a user installs: the choice of who, the folder,
// and the last page's two options; then the uninstaller's pages.
TEST_F(WindowsInstallerTest, ThroughItsPagesInEitherModeAndOutAgain) {
  for (const Mode* mode : {&kForMe, &kForAll}) {
    testing::ChildProcess installer({"wine", BRENVALE_WINDOWS_INSTALLER});
    Page("Per proseguire, premi \"Avanti\".");
    Click("Avanti >");
    Page("Per tutti gli utenti di questo computer");
    EXPECT_EQ(Wizard("texts").output.find("Solo per me") != std::string::npos, true);
    if (mode == &kForAll) {
      Click("Per tutti gli utenti di questo computer");
    }
    Click("Avanti >");
    Page("verrà installato in questa cartella");
    const std::string folderPage = Wizard("texts").output;
    EXPECT_NE(
        folderPage.find(mode == &kForAll ? "C:\\Program Files\\Brenvale" : "\\Programs\\Brenvale"),
        std::string::npos)
        << mode->name << ": " << folderPage;
    Click("Installa");
    Page("è stato installato");
    const std::string last = Wizard("texts").output;
    EXPECT_NE(last.find("Avvia Brenvale"), std::string::npos) << last;
    EXPECT_NE(last.find("Apri la guida"), std::string::npos) << last;
    Click("Apri la guida");  // unticked: no Notepad in the test
    Click("Chiudi");
    EXPECT_EQ(installer.Exit(30s), 0) << mode->name;
    ExpectInstalled(*mode);

    testing::ChildProcess uninstaller({"wine", (Folder(*mode) / "uninstall.exe").string()});
    Page("verrà disinstallato da questa cartella");
    Click("Disinstalla");
    Page("è stato disinstallato");
    Click("Chiudi");
    EXPECT_EQ(Wizard("wait-gone 30").status, 0);
    for (int look = 0; look < 100 && fs::exists(Folder(*mode)); ++look) {
      std::this_thread::sleep_for(100ms);
    }
    ExpectGone(*mode);
  }
}

// An open Brenvale holds its files: the page says what is open, its window
// or its error report, and the installer goes on once it is closed.
TEST_F(WindowsInstallerTest, ThePageForAnOpenBrenvaleNamesWhatIsOpen) {
  ASSERT_EQ(Install(BRENVALE_WINDOWS_INSTALLER, kForMe), 0);
  struct Case {
    bool withCom4;
    const char* named;
  };
  for (const Case& open : {Case{true, "È aperta la finestra di Brenvale."},
                           Case{false, "È aperto un messaggio di errore di Brenvale."}}) {
    testing::PseudoTerminal board;
    if (open.withCom4) {
      testing::MapWinePortAndRestart(4, board.SlavePath());
    } else {
      testing::MapWinePortAndRestart(4, "");
    }
    testing::ChildProcess brenvale({"wine", (userFolder / "brenvale.exe").string()});
    testing::ChildProcess installer({"wine", BRENVALE_WINDOWS_INSTALLER});
    Page("Per proseguire, premi \"Avanti\".");
    Click("Avanti >");
    Page("Solo per me");
    Click("Avanti >");
    Page("verrà installato in questa cartella");
    Click("Installa");
    Page(open.named);
    Click("Mostra Brenvale");
    EXPECT_EQ(Wizard("foreground").output.rfind("Installazione", 0), std::string::npos)
        << open.named << ": the installer is still in front";
    Click("Riprova");  // still open: the page stays
    Page(open.named);
    // Silently, the uninstaller changes nothing and says so by its code.
    EXPECT_EQ(Shell("wine '" + (userFolder / "uninstall.exe").string() + "' /S 2>/dev/null").status,
              2)
        << open.named;
    EXPECT_TRUE(fs::exists(userFolder / "brenvale.exe")) << open.named;
    Click("Annulla");
    Page("Vuoi davvero interrompere");
    EXPECT_EQ(Wizard("answer yes").status, 0);
    EXPECT_EQ(installer.Exit(30s), 1) << open.named;  // cancelled by the user
  }
  EXPECT_EQ(Uninstall(kForMe), 0);
  ExpectGone(kForMe);
}

// An MSI package with Brenvale's UpgradeCode, as the school's IT deploys it.
constexpr const char* kMsiFixture = R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{0C56D7B0-3F2B-4A57-9B7E-5C7E0F1A2B3C}" Name="Brenvale" Language="1040"
           Version="1.0.0" Manufacturer="Brenvale" UpgradeCode=")" BRENVALE_MSI_UPGRADE_CODE R"(">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
    <Media Id="1" Cabinet="fixture.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="BrenvaleMsiFixture">
          <Component Id="Fixture" Guid="{6A1E2C3D-4B5F-4E6A-8B7C-9D0E1F2A3B4C}">
            <File Id="Fixture" Source="fixture.txt" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="Fixture"/></Feature>
  </Product>
</Wix>
)";

// Beside an MSI install the installer changes nothing, in either mode, and
// says why (exit code 3); once the MSI is gone it installs.
TEST_F(WindowsInstallerTest, BesideAnMsiInstallItChangesNothingAndSaysWhy) {
  const fs::path work = fs::temp_directory_path() / ("brenvale-msi-" + std::to_string(getpid()));
  fs::create_directories(work);
  std::ofstream(work / "fixture.wxs") << kMsiFixture;
  std::ofstream(work / "fixture.txt") << "MSI\n";
  ASSERT_EQ(Shell("cd '" + work.string() + "' && wixl -o fixture.msi fixture.wxs").status, 0);
  const std::string msi = (work / "fixture.msi").string();
  ASSERT_EQ(Shell("wine msiexec /i '" + msi + "' /qn 2>/dev/null").status, 0);

  for (const Mode* mode : {&kForMe, &kForAll}) {
    EXPECT_EQ(Install(BRENVALE_WINDOWS_INSTALLER, *mode), 3) << mode->name;
    EXPECT_FALSE(fs::exists(Folder(*mode))) << mode->name;
    EXPECT_EQ(Entry(*mode), "") << mode->name;
  }
  testing::ChildProcess installer({"wine", BRENVALE_WINDOWS_INSTALLER});
  Page("con un pacchetto MSI");
  const std::string refusal = Wizard("texts").output;
  // Who can do it, and the page of installed programs in each Windows.
  for (const char* said : {"Chiedi all'insegnante (o al tecnico della scuola) di aggiornarlo",
                           "\"App installate\" (Windows 11)", "\"App e funzionalità\" (Windows 10)",
                           "\"Programmi e funzionalità\" (Windows 7, 8 e 8.1)"}) {
    EXPECT_NE(refusal.find(said), std::string::npos) << said << "\n" << refusal;
  }
  EXPECT_EQ(Wizard("answer ok").status, 0);
  EXPECT_EQ(installer.Exit(30s), 3);

  ASSERT_EQ(Shell("wine msiexec /x '" + msi + "' /qn 2>/dev/null").status, 0);
  fs::remove_all(work);
  ASSERT_EQ(Install(BRENVALE_WINDOWS_INSTALLER, kForMe), 0);
  Uninstall(kForMe);
  ExpectGone(kForMe);
}

// The previous release's installer: x64 only, for the current user, with
// the COM4 helper beside Brenvale, which the upgrade takes away.
TEST_F(WindowsInstallerTest, UpgradesTheInstallOfThePreviousRelease) {
  if (machine != 0x8664) {
    GTEST_SKIP() << "the previous release ran on 64-bit Windows only";
  }
  ASSERT_EQ(Install(BRENVALE_PREVIOUS_INSTALLER, kForMe), 0);
  ASSERT_NE(Entry(kForMe), "");
  ASSERT_TRUE(fs::exists(userFolder / kHelper));
  ASSERT_EQ(Install(BRENVALE_WINDOWS_INSTALLER, kForMe), 0);
  ExpectInstalled(kForMe);
  EXPECT_EQ(Contents(userFolder / "uninstall.exe").substr(0, 2), "MZ");
  EXPECT_EQ(Machine(userFolder / "uninstall.exe"), 0x14cU) << "the old uninstaller stayed";
  Uninstall(kForMe);
  ExpectGone(kForMe);
}

}  // namespace
}  // namespace brenvale
