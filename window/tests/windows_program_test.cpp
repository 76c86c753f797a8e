// Runs the Windows program under Wine with COM4 on a pseudo-terminal, works
// its window from another Wine process through Win32 messages, and reads
// what reaches the far end of the line.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board_pauses.h"
#include "child_process.h"
#include "messages.h"
#include "pseudo_terminal.h"
#include "system_serial_port.h"
#include "wine_ports.h"

namespace brenvale {
namespace {

using namespace std::chrono_literals;
using testing::Shell;

std::string Utf8(const char16_t* text) {
  std::string utf8;
  for (const char16_t* c = text; *c != 0; ++c) {
    utf8 += static_cast<char>(*c);  // the messages are ASCII
  }
  return utf8;
}

class WindowsProgramTest : public ::testing::Test {
 protected:
  static void MapPort(int number, const std::string& device) {
    testing::MapWinePort(number, device);
  }
  static void MapCom4(const std::string& device) { MapPort(4, device); }

  static testing::ShellResult Driver(const std::string& arguments) {
    return Shell("wine '" BRENVALE_WINDOWS_DRIVER "' " + arguments + " 2>/dev/null");
  }

  // Caption, text, icon and buttons of the message box now shown, which is
  // then answered.
  static std::string AnswerBox() {
    const testing::ShellResult box = Driver("answer-box 15");
    EXPECT_EQ(box.status, 0) << "no message box";
    return box.output;
  }

  // The Windows tool that makes devices in the prefix's SetupAPI database.
  static void Devices(const std::string& arguments) {
    ASSERT_EQ(
        Shell("wine '" BRENVALE_WINDOWS_DEVICE_FIXTURE "' " + arguments + " 2>/dev/null").status, 0)
        << arguments;
  }

  // A new Wine server that has never known COM4, with the board on COM3 or
  // on no port at all.
  void StartWithoutCom4(bool boardOnCom3) {
    if (boardOnCom3) {
      MapPort(3, board.SlavePath());
    }
    testing::MapWinePortAndRestart(4, "");
  }

  static testing::ChildProcess Start() {
    return testing::ChildProcess({"wine", BRENVALE_WINDOWS_PROGRAM});
  }

  // Sends 128 from the window shown, then presses Esci.
  void SendAndExit(testing::ChildProcess& brenvale) {
    Driver("set-text 128");
    Driver("click Command1");
    EXPECT_EQ(board.Read(3, 5000ms), "128");
    Driver("click Command3");
    EXPECT_EQ(brenvale.Exit(15s), 0);
  }

  testing::PseudoTerminal board;
};

TEST_F(WindowsProgramTest, OpensTheLineSendsRefusesResetsAndExits) {
  MapCom4(board.SlavePath());
  auto brenvale = Start();
  ASSERT_EQ(Driver("wait-window 30").status, 0) << "the window did not appear";

  const termios line = board.SlaveSettings();
  EXPECT_EQ(board.SlaveSpeed(), 9600u);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);

  // Clicked as soon as the window shows: the entry waits for the board,
  // which the open has just restarted, then goes out whole.
  Driver("set-text 128");
  Driver("click Command1");
  EXPECT_EQ(board.Read(3, 300ms), "");
  EXPECT_EQ(board.Read(3, 5000ms), "128");

  const struct {
    const char* entry;
    const char16_t* message;
  } rejected[] = {{"", kEmptyTextMessage}, {"12a", kBadTextMessage}, {"256", kRangeMessage}};
  for (const auto& r : rejected) {
    Driver(std::string("set-text '") + r.entry + "'");
    Driver("click Command1");
    EXPECT_EQ(AnswerBox(), "Brenvale\n" + Utf8(r.message) + "\nno icon\nOK only");
  }
  EXPECT_EQ(board.ReadUntilQuiet(200ms), "");

  Driver("click Command2");
  EXPECT_EQ(board.Read(1, 5000ms), "0");

  Driver("click Command3");
  EXPECT_EQ(brenvale.Exit(15s), 0);
  EXPECT_EQ(board.ReadUntilQuiet(200ms), "");
}

// Two clicks while the board starts, and a message box that is open when
// its start is over: the line goes on under the box, and the board reads
// two entries, as the pause between them ends the first.
TEST_F(WindowsProgramTest, TwoEntriesInTheBoardsStartLeaveApartWhileAMessageBoxIsOpen) {
  MapCom4(board.SlavePath());
  auto brenvale = Start();
  ASSERT_EQ(Driver("wait-window 30").status, 0);
  Driver("set-text 128");
  Driver("click Command1 Command2");  // "Invia", then at once "Azzera"
  Driver("set-text ''");
  Driver("click Command1");  // the box for an empty entry, answered only later

  const std::vector<testing::Burst> entries = board.ReadBursts(4, 5000ms, testing::kSketchPause);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].bytes, "128");
  EXPECT_EQ(entries[1].bytes, "0");
  EXPECT_GE(entries[1].first - entries[0].last,
            testing::kPauseTheBoardNeeds - testing::kDeliveryJitter);
  EXPECT_EQ(AnswerBox(), "Brenvale\n" + Utf8(kEmptyTextMessage) + "\nno icon\nOK only");
  Driver("click Command3");
  EXPECT_EQ(brenvale.Exit(15s), 0);
}

TEST_F(WindowsProgramTest, TheKeyboardMovesTheFocusAndPressesButtons) {
  MapCom4(board.SlavePath());
  auto brenvale = Start();
  ASSERT_EQ(Driver("wait-window 30").status, 0);
  EXPECT_EQ(Driver("focused").output, "Command1");

  Driver("set-text 128");
  Driver("key return");
  EXPECT_EQ(board.Read(3, 5000ms), "128");
  Driver("key tab");
  EXPECT_EQ(Driver("focused").output, "Option1");
  Driver("key tab");
  EXPECT_EQ(Driver("focused").output, "Command2");
  Driver("key space");
  EXPECT_EQ(board.Read(1, 2000ms), "0");
  Driver("key escape");
  EXPECT_EQ(Driver("responsive 60").status, 0);  // still there
  EXPECT_EQ(board.ReadUntilQuiet(200ms), "");

  Driver("set-text ''");
  Driver("key tab");  // Command3
  Driver("key tab");  // Text1
  Driver("key tab");  // Command1
  Driver("key return");
  EXPECT_EQ(AnswerBox(), "Brenvale\n" + Utf8(kEmptyTextMessage) + "\nno icon\nOK only");
  Driver("click Command3");
  EXPECT_EQ(brenvale.Exit(15s), 0);
}

TEST_F(WindowsProgramTest, ALongEntryWaitsForTheBoardWithoutHoldingTheWindowOrBeingLost) {
  MapCom4(board.SlavePath());
  auto brenvale = Start();
  ASSERT_EQ(Driver("wait-window 30").status, 0);

  Driver("set-text 255 30000");  // the board does not read yet
  // The click is handled while the board reads nothing: a window that waited
  // for the line would answer only once the board read. (The 60 s only end a
  // failing test.)
  EXPECT_EQ(Driver("click-handled Command1 60").status, 0) << "the window waits for the line";
  Driver("close");  // the window goes at once; what is queued still goes out
  EXPECT_EQ(Driver("wait-gone 5").status, 0);

  const std::string received = board.Read(30003, 20000ms);
  EXPECT_EQ(received.size(), 30003u);
  EXPECT_TRUE(received == std::string(30000, '0') + "255");
  EXPECT_EQ(brenvale.Exit(15s), 0);
}

// The Windows folder that a variable of the user's environment names, as a
// path on this side.
std::filesystem::path WindowsFolder(const std::string& variable, const std::string& below);

// Where no port looks like the board, the report's button opens Device
// Manager, by its full path, and the report stays for its steps. A program
// that records how it was started stands in for Wine's missing mmc.exe.
TEST_F(WindowsProgramTest, WithoutCom4TheReportNamesThePortsThereAreAndOpensDeviceManager) {
  StartWithoutCom4(true);  // the board on COM3
  // In a 64-bit prefix, System32 is syswow64 for 32-bit programs (Wine's
  // own tools among them, winepath too): the stand-in goes in both.
  const std::filesystem::path system = WindowsFolder("SystemRoot", "system32").parent_path();
  std::vector<std::filesystem::path> consoles;
  for (const char* folder : {"system32", "syswow64"}) {
    if (std::filesystem::is_directory(system / folder)) {
      consoles.push_back(system / folder / "mmc.exe");
    }
  }
  const std::filesystem::path recorded =
      std::filesystem::temp_directory_path() / ("brenvale-mmc-" + std::to_string(getpid()));
  for (const std::filesystem::path& console : consoles) {
    std::filesystem::copy_file(BRENVALE_WINDOWS_RECORDER, console,
                               std::filesystem::copy_options::overwrite_existing);
  }
  setenv("BRENVALE_RECORDED", recorded.c_str(), 1);
  auto brenvale = Start();
  // The program's only window: on the taskbar and in front, not hidden behind others.
  EXPECT_EQ(Driver("box-stands-alone 15").status, 0);
  const testing::ShellResult pressed = Driver("answer-box 15 'Apri Gestione dispositivi'");
  EXPECT_EQ(pressed.status, 0);
  for (int look = 0; look < 100 && !std::filesystem::exists(recorded); ++look) {
    std::this_thread::sleep_for(100ms);
  }
  std::ifstream started(recorded);
  std::string command;
  std::getline(started, command);
  EXPECT_NE(command.find("system32\\mmc.exe\" devmgmt.msc"), std::string::npos) << command;
  const std::string box = AnswerBox();  // the same report, still open
  EXPECT_EQ(box, pressed.output);
  unsetenv("BRENVALE_RECORDED");
  std::filesystem::remove(recorded);
  for (const std::filesystem::path& console : consoles) {
    std::filesystem::remove(console);
  }
  MapPort(3, "");
  // What is wrong, what to do, then the steps behind "Mostra i passaggi per farlo a mano".
  // (Wine's own COM1, on /dev/ttyS0, may be listed beside COM3.)
  EXPECT_EQ(box.rfind("Brenvale\nBrenvale non trova la scheda Arduino su COM4.\\nSe la scheda è "
                      "su ",
                      0),
            0u)
      << box;
  const std::size_t content = box.find("\\n");
  EXPECT_NE(box.find("COM3", content), std::string::npos) << box;
  EXPECT_NE(box.find(", assegnale COM4: premi \"Mostra i passaggi per farlo a mano\".\\nSe la "
                     "scheda non è collegata, collegala con il cavo USB e avvia di nuovo "
                     "Brenvale.\nicon\n",
                     content),
            std::string::npos)
      << box;
  const std::size_t details = box.find(
      "\ndetails: Per farlo a mano:\\n1. Scrivi \"Gestione dispositivi\" nel menu Start e premi "
      "Invio.\\n");
  ASSERT_NE(details, std::string::npos) << box;
  // The port, then the system's words and its code.
  const std::string reason = "COM3.\\n\\nPorta: COM4\\nMotivo indicato dal sistema: ";
  const std::size_t words = box.find(reason, details);
  ASSERT_NE(words, std::string::npos) << box;
  EXPECT_GT(box.find("\\nCodice di errore: 2", words), words + reason.size()) << box;
  EXPECT_TRUE(box.ends_with("\\nCodice di errore: 2")) << box;
  EXPECT_EQ(box.find("\\\\.\\COM4"), std::string::npos) << box;
  // The steps as the screens name them.
  for (const char* step :
       {"\\n2. Espandi \"Porte (COM e LPT)\".\\n", " e scegli \"Proprietà\".\\n",
        "\\n4. In alto fai clic su \"Impostazioni della porta\", poi premi \"Avanzate...\".\\n",
        "\\n5. In \"Numero porta COM\" scegli COM4.", "\"COM4 (in uso)\""}) {
    EXPECT_NE(box.find(step, details), std::string::npos) << step << "\n" << box;
  }
  EXPECT_NE(box.find("\nbuttons: Mostra i passaggi per farlo a mano, Apri Gestione dispositivi, "
                     "Chiudi\n"),
            std::string::npos)
      << box;
  EXPECT_NE(brenvale.Exit(15s), 0);
  EXPECT_EQ(Driver("wait-gone 0").status, 0);
}

// Where a port looks like the board, the report's button starts the helper,
// elevated (Wine asks nobody), with the board's instance id. It refuses a
// COM4 that a device plugged in holds; for a board that it finds on COM4 it
// ends as it does once it has made the board COM4, and Brenvale starts
// again, opens COM4, and sends. Wine cannot take the helper's steps in the
// COM name database, nor restart a device: the helper's tests replace those.
TEST_F(WindowsProgramTest, TheReportsButtonStartsTheHelperWhichRefusesOrLetsBrenvaleStartAgain) {
  const std::string boardId = "'USB\\VID_2341&PID_0043\\BRENVALEE2E'";
  const std::string holderId = "'ACPI\\PNP0501\\BRENVALEE2E'";
  struct Cleanup {
    std::string ids;
    ~Cleanup() {
      Shell("for id in " + ids +
            "; do wine '" BRENVALE_WINDOWS_DEVICE_FIXTURE "' remove \"$id\"; done 2>/dev/null");
    }
  } cleanup{boardId + " " + holderId};
  StartWithoutCom4(false);
  Devices("add " + boardId + " 'USB\\VID_2341&PID_0043&REV_0001' 'Arduino Uno (COM5)' COM5");
  Devices("add " + holderId + " 'ACPI\\PNP0501' 'Porta di comunicazione (COM4)' COM4");
  {
    auto brenvale = Start();
    const testing::ShellResult report = Driver("answer-box 15 'Assegna COM4 alla scheda'");
    // The one entry found, by the name that Device Manager lists it by.
    EXPECT_NE(report.output.find("Brenvale\nLa scheda Arduino è su COM5, non su COM4.\\nPremi "
                                 "\"Assegna COM4 alla scheda\": Windows ti chiede il consenso di "
                                 "un amministratore, poi Brenvale si riavvia da solo.\\nSe Windows "
                                 "chiede la password di un amministratore, chiedi all'insegnante "
                                 "(o al tecnico della scuola) di scriverla.\n"),
              std::string::npos)
        << report.output;
    EXPECT_NE(report.output.find("\\n3. Fai clic con il pulsante destro del mouse su \"Arduino Uno "
                                 "(COM5)\" e scegli \"Proprietà\".\\n"),
              std::string::npos)
        << report.output;
    EXPECT_NE(report.output.find("\nbuttons: Mostra i passaggi per farlo a mano, Assegna COM4 "
                                 "alla scheda, Chiudi\n"),
              std::string::npos)
        << report.output;
    const std::string refused = AnswerBox();
    for (const char* part :
         {"Brenvale\nCOM4 non è stata assegnata alla scheda: è già usata dal dispositivo \"Porta "
          "di comunicazione (COM4)\", collegato a questo computer. Assegnagli un altro numero, o "
          "scollegalo, e prova di nuovo.",
          "\"Numero porta COM\"", "\nicon\nOK only"}) {
      EXPECT_NE(refused.find(part), std::string::npos) << part << "\n" << refused;
    }
    EXPECT_EQ(brenvale.Exit(15s), 1);
    EXPECT_EQ(Driver("wait-gone 0").status, 0);
  }

  Devices("remove " + holderId);
  Devices("add " + boardId + " 'USB\\VID_2341&PID_0043&REV_0001' 'Arduino Uno (COM4)' COM4");
  auto brenvale = Start();
  EXPECT_EQ(Driver("answer-box 15 'Assegna COM4 alla scheda'").status, 0);
  const testing::ShellResult done = Driver("read-box 15");
  EXPECT_NE(done.output.find("La scheda \"Arduino Uno\" è già sulla porta COM4: Brenvale può "
                             "usarla, e ora si riavvia da solo."),
            std::string::npos)
      << done.output;
  MapCom4(board.SlavePath());
  AnswerBox();
  EXPECT_EQ(brenvale.Exit(15s), 1);  // its own run failed; a new one goes on
  ASSERT_EQ(Driver("wait-window 30").status, 0) << "Brenvale did not start again";
  Driver("set-text 128");
  Driver("click Command1");
  EXPECT_EQ(board.Read(3, 5000ms), "128");
  Driver("click Command3");
  EXPECT_EQ(Driver("wait-gone 15").status, 0);
}

// A board plugged in that Windows has no driver for: a SetupAPI device with
// the Uno's ids, of no class but "Altri dispositivi", and no port.
TEST_F(WindowsProgramTest, ABoardWithoutADriverIsReportedWithTheDriverToInstall) {
  const std::string id = "'USB\\VID_2341&PID_0043\\BRENVALENODRIVER'";
  StartWithoutCom4(false);
  Devices("add-driverless " + id + " 'USB\\VID_2341&PID_0043&REV_0001' 'Arduino Uno'");
  auto brenvale = Start();
  const std::string box = AnswerBox();
  Devices("remove " + id);
  EXPECT_EQ(box.rfind("Brenvale\nLa scheda \"Arduino Uno\" è collegata, ma Windows non ha il "
                      "driver per usarla.\\nChiedi all'insegnante (o al tecnico della scuola) di "
                      "installare l'IDE Arduino 1.8.19, che porta con sé il driver della scheda: "
                      "guida, capitolo 7.\\nPoi scollega la scheda e ricollegala.\nicon\n",
                      0),
            0u)
      << box;
  EXPECT_NE(box.find("\ndetails: In Gestione dispositivi la scheda compare sotto \"Altri "
                     "dispositivi\" come \"Arduino Uno\", con un triangolo giallo"),
            std::string::npos)
      << box;
  EXPECT_NE(brenvale.Exit(15s), 0);
}

// The Windows folder that a variable of the user's environment names, as a
// path on this side.
std::filesystem::path WindowsFolder(const std::string& variable, const std::string& below) {
  std::string folder = Shell("wine cmd /c echo %" + variable + "% 2>/dev/null").output;
  while (!folder.empty() && (folder.back() == '\r' || folder.back() == '\n')) {
    folder.pop_back();
  }
  return Shell("winepath -u '" + folder + "\\" + below + "' 2>/dev/null").output;
}

const std::string kUninstallKey =
    "'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brenvale'";

// The bytes of every file below the folder.
std::uintmax_t BytesBelow(const std::filesystem::path& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      bytes += entry.file_size();
    }
  }
  return bytes;
}

// A DWORD of the uninstall entry, as reg prints it (0x1ec), or -1.
long UninstallValue(const std::string& name) {
  const std::string printed =
      Shell("wine reg query " + kUninstallKey + " /v " + name + " 2>/dev/null").output;
  const std::size_t hex = printed.find("0x");
  return hex == std::string::npos ? -1 : std::stol(printed.substr(hex), nullptr, 16);
}

// The uninstaller's copies of itself in %TEMP%, by name.
std::set<std::string> UninstallerCopies(const std::filesystem::path& temp) {
  std::set<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(temp, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().rfind("~nsu", 0) == 0) {
      found.insert(it->path().filename().string());
    }
  }
  return found;
}

// The uninstaller runs on from a copy of itself in %TEMP% and returns at
// once; the copy is deleted once it has ended. Waits for that, or for 20 s,
// and hands back the copies it left: none, as it should.
std::set<std::string> UninstallAndWait(const std::filesystem::path& installed) {
  const std::filesystem::path temp = WindowsFolder("TEMP", "");
  const std::set<std::string> before = UninstallerCopies(temp);  // of earlier runs
  Shell("wine '" + (installed / "uninstall.exe").string() + "' /S 2>/dev/null");
  std::set<std::string> left;
  for (int look = 0; look < 200; ++look) {
    left.clear();
    for (const std::string& copy : UninstallerCopies(temp)) {
      if (before.count(copy) == 0) {
        left.insert(copy);
      }
    }
    if (left.empty() && look > 0) {
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  return left;
}

std::string Head(const std::filesystem::path& file, std::size_t bytes) {
  std::ifstream in(file, std::ios::binary);
  std::string head(bytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(bytes));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

TEST_F(WindowsProgramTest, TheInstallerPutsTheProgramInTheStartMenuAndTheUninstallerTakesItAll) {
  const std::filesystem::path installed = WindowsFolder("LOCALAPPDATA", "Programs\\Brenvale");
  const std::filesystem::path shortcut =
      WindowsFolder("APPDATA", "Microsoft\\Windows\\Start Menu\\Programs\\Brenvale.lnk");
  const std::filesystem::path loaderShortcut =
      shortcut.parent_path() / "Carica lo sketch su Arduino.lnk";
  const std::string& key = kUninstallKey;
  ASSERT_FALSE(std::filesystem::exists(installed)) << installed;

  ASSERT_EQ(Shell("wine '" BRENVALE_WINDOWS_INSTALLER "' /S 2>/dev/null").status, 0);
  EXPECT_TRUE(std::filesystem::exists(installed / "brenvale.exe"));
  EXPECT_TRUE(std::filesystem::exists(installed / "LEGGIMI.txt"));
  for (const char* file : {"avrdude.exe", "avrdude.conf", "AVRDUDE-LEGGIMI.txt",
                           "AVRDUDE-GPL-2.txt", "AVRDUDE-GPL-3.txt", "brenvale-carica-sketch.exe",
                           "brenvale-carica-sketch-finestra.exe", "dimmer.hex"}) {
    EXPECT_TRUE(std::filesystem::exists(installed / file)) << file;
  }
  EXPECT_TRUE(std::filesystem::exists(shortcut)) << shortcut;
  EXPECT_TRUE(std::filesystem::exists(loaderShortcut)) << loaderShortcut;
  const testing::ShellResult entry = Shell("wine reg query " + key + " 2>/dev/null");
  EXPECT_EQ(entry.status, 0);
  EXPECT_NE(entry.output.find("uninstall.exe"), std::string::npos) << entry.output;
  // Settings shows the size that the folder really takes.
  const long estimatedKb = UninstallValue("EstimatedSize");
  const auto installedBytes = static_cast<long>(BytesBelow(installed));
  EXPECT_LE(std::abs(estimatedKb * 1024 - installedBytes), 4096)
      << estimatedKb << " KB estimated, " << installedBytes << " bytes installed";
  // The guide and the licence, as Notepad reads them.
  const std::string licence = Head(installed / "LICENZA.txt", 64);
  EXPECT_EQ(licence.substr(0, 16), "\xEF\xBB\xBFMIT License\r\n") << licence;
  EXPECT_EQ(Head(installed / "LEGGIMI.txt", 3), "\xEF\xBB\xBF");

  MapCom4(board.SlavePath());
  {
    testing::ChildProcess brenvale({"wine", (installed / "brenvale.exe").string()});
    ASSERT_EQ(Driver("wait-window 30").status, 0) << "the installed program did not start";
    SendAndExit(brenvale);
  }

  EXPECT_EQ(UninstallAndWait(installed), std::set<std::string>{}) << "left behind in %TEMP%";
  EXPECT_FALSE(std::filesystem::exists(installed)) << "left behind: " << installed;
  EXPECT_FALSE(std::filesystem::exists(shortcut)) << "left behind: " << shortcut;
  EXPECT_FALSE(std::filesystem::exists(loaderShortcut)) << "left behind: " << loaderShortcut;
  EXPECT_NE(Shell("wine reg query " + key + " >/dev/null 2>&1").status, 0)
      << "left behind: " << key;
}

TEST_F(WindowsProgramTest, WhileBrenvaleRunsTheInstallerAndTheUninstallerFailAndChangeNothing) {
  const std::filesystem::path installed = WindowsFolder("LOCALAPPDATA", "Programs\\Brenvale");
  ASSERT_FALSE(std::filesystem::exists(installed)) << installed;
  ASSERT_EQ(Shell("wine '" BRENVALE_WINDOWS_INSTALLER "' /S 2>/dev/null").status, 0);
  const std::filesystem::path exe = installed / "brenvale.exe";
  // Marked, to tell the old file from a new copy.
  std::filesystem::last_write_time(exe, std::filesystem::file_time_type::clock::now() - 24h);
  const auto written = std::filesystem::last_write_time(exe);

  MapCom4(board.SlavePath());
  testing::ChildProcess brenvale({"wine", exe.string()});
  ASSERT_EQ(Driver("wait-window 30").status, 0);
  EXPECT_EQ(Shell("wine '" BRENVALE_WINDOWS_INSTALLER "' /S 2>/dev/null").status, 2);
  EXPECT_EQ(std::filesystem::last_write_time(exe), written) << "the installer replaced it";

  EXPECT_EQ(UninstallAndWait(installed), std::set<std::string>{}) << "left behind in %TEMP%";
  for (const char* file : {"brenvale.exe", "uninstall.exe", "LEGGIMI.txt", "LICENZA.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(installed / file)) << "the uninstaller took " << file;
  }
  EXPECT_NE(UninstallValue("EstimatedSize"), -1) << "the uninstaller took the entry";

  SendAndExit(brenvale);  // the program that ran on still works

  UninstallAndWait(installed);
  EXPECT_FALSE(std::filesystem::exists(installed)) << "left behind: " << installed;
}

TEST_F(WindowsProgramTest, ABoardThatGoesAwayIsReportedAndEndsTheProgram) {
  MapCom4(board.SlavePath());
  auto brenvale = Start();
  ASSERT_EQ(Driver("wait-window 30").status, 0);
  // Past the board's start, so that the click's own write meets the failure.
  Driver("click Command2");
  ASSERT_EQ(board.Read(1, 5000ms), "0");
  board.CloseMaster();
  Driver("click Command2");
  const std::string box = AnswerBox();
  EXPECT_EQ(box.rfind("Brenvale\nLa scheda su COM4 non riceve più dati: forse è stata "
                      "scollegata.\\nControlla il cavo USB, ricollega la scheda e avvia di nuovo "
                      "Brenvale.\n",
                      0),
            0u)
      << box;
  // Linux fails the write with EIO, which Wine gives as ERROR_NOT_READY: "Not
  // ready", code 21, is the expected reason here.
  EXPECT_NE(box.find("\ndetails: Porta: COM4\\nMotivo indicato dal sistema: "), std::string::npos)
      << box;
  EXPECT_NE(box.find("\\nCodice di errore: "), std::string::npos) << box;
  // One click, one report: nothing tried the line again while it was open.
  EXPECT_NE(Driver("answer-box 1").status, 0) << "a second report";
  EXPECT_EQ(brenvale.Exit(15s), 1);
}

}  // namespace
}  // namespace brenvale
