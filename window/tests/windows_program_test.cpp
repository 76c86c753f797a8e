// Runs the Windows program under Wine with COM4 on a pseudo-terminal, works
// its window from another Wine process through Win32 messages, and reads
// what reaches the far end of the line.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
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

// How long what the program sends is waited for at the board's end: its
// start-up hold, and what a busy machine adds to Wine's own pace. A wait
// ends as soon as the bytes come.
constexpr std::chrono::milliseconds kBoardWait = 30s;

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
    EXPECT_EQ(board.Read(3, kBoardWait), "128");
    Driver("click Command3");
    EXPECT_EQ(brenvale.Exit(15s), 0);
  }

  testing::PseudoTerminal board;
};

TEST_F(WindowsProgramTest, OpensTheLineSendsRefusesResetsAndExits) {
  MapCom4(board.SlavePath());
  const auto started = std::chrono::steady_clock::now();  // before the program opens COM4
  auto brenvale = Start();
  ASSERT_EQ(Driver("wait-window 30").status, 0) << "the window did not appear";

  const termios line = board.SlaveSettings();
  EXPECT_EQ(board.SlaveSpeed(), 9600u);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);

  // Clicked as soon as the window shows: the entry waits for the board,
  // which the open has just restarted, then goes out whole. (On a machine
  // so busy that the click came after the hold, only the second shows.)
  Driver("set-text 128");
  Driver("click Command1");
  if (std::chrono::steady_clock::now() - started + 300ms < kBoardStartupHold) {
    EXPECT_EQ(board.Read(3, 300ms), "");
  }
  EXPECT_EQ(board.Read(3, kBoardWait), "128");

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
  EXPECT_EQ(board.Read(1, kBoardWait), "0");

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

  const std::vector<testing::Burst> entries =
      board.ReadBursts(4, kBoardWait, testing::kSketchPause);
  ASSERT_EQ(entries.size(), 2u) << (entries.empty() ? "" : entries.front().bytes);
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
  EXPECT_EQ(board.Read(3, kBoardWait), "128");
  Driver("key tab");
  EXPECT_EQ(Driver("focused").output, "Option1");
  Driver("key tab");
  EXPECT_EQ(Driver("focused").output, "Command2");
  Driver("key space");
  EXPECT_EQ(board.Read(1, kBoardWait), "0");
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
  // The window stays while what is queued goes out, and says so; it answers
  // meanwhile. Once the board reads, all of it arrives and the program ends
  // by itself.
  Driver("close");
  const testing::ShellResult notice = Driver("wait-notice 15");
  EXPECT_EQ(notice.status, 0) << "no closing notice";
  EXPECT_EQ(notice.output, "Brenvale sta inviando gli ultimi valori alla scheda...");
  EXPECT_EQ(Driver("responsive 60").status, 0);

  const std::string received = board.Read(30003, 20000ms);
  EXPECT_EQ(received.size(), 30003u);
  EXPECT_TRUE(received == std::string(30000, '0') + "255");
  EXPECT_EQ(brenvale.Exit(15s), 0);
  EXPECT_EQ(Driver("wait-gone 0").status, 0);
}

// Whether a process other than this test holds the device open: Wine's own
// open of a COM port is not exclusive, so another program's open would not
// tell.
bool HeldElsewhere(const std::string& device) {
  const std::string self = std::to_string(getpid());
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename();
    if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) {
      continue;  // this test, also as "self", and what is no process
    }
    std::error_code unreadable;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", unreadable)) {
      std::error_code gone;
      if (std::filesystem::read_symlink(fd.path(), gone) == device) {
        return true;
      }
    }
  }
  return false;
}

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

// Esci while the board takes nothing: the window stays and says that
// Brenvale is still sending, the focus on "Interrompi", and COM4 stays held.
// "Interrompi" frees COM4 and ends the program at once, long before the
// stalled line would be given up on.
TEST_F(WindowsProgramTest, ClosedWhileTheBoardTakesNothingInterrompiFreesCom4AndEndsAtOnce) {
  MapCom4(board.SlavePath());
  auto brenvale = Start();
  ASSERT_EQ(Driver("wait-window 30").status, 0);
  Driver("set-text 128 30000");  // the board reads nothing of it
  ASSERT_EQ(Driver("click-handled Command1 60").status, 0);
  const auto closing = std::chrono::steady_clock::now();
  Driver("click Command3");
  const testing::ShellResult notice = Driver("wait-notice 15");
  const auto noticed = Since(closing);
  ASSERT_EQ(notice.status, 0) << "no closing notice";
  EXPECT_EQ(notice.output, "Brenvale sta inviando gli ultimi valori alla scheda...");
  EXPECT_EQ(Driver("focused").output, "Command4");
  EXPECT_TRUE(HeldElsewhere(board.SlavePath())) << "COM4 let go with values unsent";

  const auto pressed = std::chrono::steady_clock::now();
  Driver("click Command4");
  bool free = false;
  while (!free && Since(pressed) < 15s) {
    free = !HeldElsewhere(board.SlavePath());
  }
  const auto freed = Since(pressed);
  EXPECT_TRUE(free);
  EXPECT_EQ(brenvale.Exit(15s), 0);
  const auto ended = Since(pressed);
  EXPECT_LT(ended, 10s) << "the program waited for the line";
  std::printf(
      "notice seen %lld ms after Esci (the look a Wine process of its own); after Interrompi "
      "COM4 free in %lld ms, the program ended in %lld ms\n",
      static_cast<long long>(noticed.count()), static_cast<long long>(freed.count()),
      static_cast<long long>(ended.count()));
}

// The Windows folder that a variable of the user's environment names, as a
// path on this side.
std::filesystem::path WindowsFolder(const std::string& variable, const std::string& below);

const std::string kUninstallKey =
    "'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brenvale'";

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

// A copy of the program in a folder of the prefix, as an install puts it:
// with the COM4 helpers beside it or without them, and removed with it.
struct CopiedProgram {
  CopiedProgram(std::filesystem::path to, bool withHelpers) : folder(std::move(to)) {
    const std::filesystem::path built =
        std::filesystem::path(BRENVALE_WINDOWS_PROGRAM).parent_path();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(BRENVALE_WINDOWS_PROGRAM, folder / "brenvale.exe");
    for (const char* helper : {"brenvale-imposta-com4.exe", "brenvale-imposta-com4-x64.exe"}) {
      if (withHelpers && std::filesystem::exists(built / helper)) {
        std::filesystem::copy_file(built / helper, folder / helper);
      }
    }
  }
  ~CopiedProgram() { std::filesystem::remove_all(folder); }
  testing::ChildProcess Start() const {
    return testing::ChildProcess({"wine", (folder / "brenvale.exe").string()});
  }
  std::filesystem::path folder;
};

std::string WithoutNewline(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

// The helper that the program under test starts here: the x64 one for the
// 32-bit program in a 64-bit prefix, as under WOW64 on x64 Windows.
std::string HelperHere() {
  std::string plain = "brenvale-imposta-com4.exe";
  if (!BRENVALE_WINDOWS_X86) {
    return plain;
  }
  const char* arch = std::getenv("WINEARCH");
  return arch != nullptr && std::string(arch) == "win32" ? plain : "brenvale-imposta-com4-x64.exe";
}

const std::string kBoardId = "'USB\\VID_2341&PID_0043\\BRENVALEE2E'";
const std::string kAskForCom4 =
    "\\nChiedi all'insegnante (o al tecnico della scuola) di assegnare COM4 alla scheda: serve un "
    "amministratore.\nicon\n";

// Where a port looks like the board and the helper stands beside the
// program, as an install for all users in Program Files puts it, the
// program judges the helper's place before it asks for any consent. Wine
// keeps no security for files: it gives each one to its user, so the
// program, the 32-bit one in a 64-bit prefix too, finds the helper that it
// would start open to others, offers no button that asks for rights, and
// names that helper (the x64 one under WOW64) and who may change it. The
// helper itself, started elevated from there, ends with its code and shows
// nothing.
TEST_F(WindowsProgramTest, TheReportStartsNoHelperThatOthersMayChangeAndNamesTheOneItWouldStart) {
  struct Cleanup {
    ~Cleanup() {
      Shell("wine '" BRENVALE_WINDOWS_DEVICE_FIXTURE "' remove " + kBoardId + " 2>/dev/null");
    }
  } cleanup;
  StartWithoutCom4(false);
  Devices("add " + kBoardId + " 'USB\\VID_2341&PID_0043&REV_0001' 'Arduino Uno (COM5)' COM5");
  const CopiedProgram installed(
      WithoutNewline(WindowsFolder("SystemDrive", "Program Files\\Brenvale-e2e").string()), true);
  ASSERT_TRUE(std::filesystem::exists(installed.folder / HelperHere())) << HelperHere();
  {
    auto brenvale = installed.Start();
    const std::string box = AnswerBox();
    EXPECT_NE(box.find("Brenvale\nLa scheda Arduino è su COM5, non su COM4." + kAskForCom4),
              std::string::npos)
        << box;
    EXPECT_NE(box.find("\ndetails: Brenvale non avvia brenvale-imposta-com4.exe, che funziona come "
                       "amministratore, perché anche "),
              std::string::npos)
        << box;
    EXPECT_NE(box.find(", non solo gli amministratori, può modificare C:\\Program "
                       "Files\\Brenvale-e2e\\" +
                       HelperHere() + "."),
              std::string::npos)
        << box;
    EXPECT_NE(
        box.find("\\n3. Fai clic con il pulsante destro del mouse su \"Arduino Uno (COM5)\" e "
                 "scegli \"Proprietà\".\\n"),
        std::string::npos)
        << box;
    EXPECT_NE(box.find("\nbuttons: Mostra i passaggi per farlo a mano, Apri Gestione "
                       "dispositivi, Chiudi\n"),
              std::string::npos)
        << box;
    EXPECT_NE(brenvale.Exit(15s), 0);
    EXPECT_EQ(Driver("wait-gone 0").status, 0);
  }
  const testing::ShellResult helper = Shell("wine '" + (installed.folder / HelperHere()).string() +
                                            "' " + kBoardId + " 2>/dev/null");
  EXPECT_EQ(helper.status, 4);  // kUnsafePlace
  EXPECT_NE(Driver("read-box 2").status, 0) << "the helper showed a box";
}

// Where Brenvale has no helper beside it (an install for one user, a zip),
// the report offers no button that asks for rights, and says who can make
// the board COM4 and how. Where Windows lists Brenvale installed for all
// users and for this user too (a Group Policy's MSI beside a pupil's own
// install), the details name both and which one runs.
TEST_F(WindowsProgramTest, WithoutAHelperTheReportSaysWhoToAskAndNamesBothInstalls) {
  const std::string allUsers = "'HKLM\\Software\\Brenvale'";
  struct Cleanup {
    std::string allUsers;
    ~Cleanup() {
      Shell("wine '" BRENVALE_WINDOWS_DEVICE_FIXTURE "' remove " + kBoardId + " 2>/dev/null");
      Shell("wine reg delete " + allUsers + " /v InstallDir /f >/dev/null 2>&1");
      Shell("wine reg delete " + kUninstallKey + " /v InstallLocation /f >/dev/null 2>&1");
    }
  } cleanup{allUsers};
  StartWithoutCom4(false);
  Devices("add " + kBoardId + " 'USB\\VID_2341&PID_0043&REV_0001' 'Arduino Uno (COM5)' COM5");
  const CopiedProgram mine(WithoutNewline(WindowsFolder("LOCALAPPDATA", "Brenvale-e2e").string()),
                           false);
  const std::string mineThere =
      WithoutNewline(Shell("winepath -w '" + mine.folder.string() + "' 2>/dev/null").output);
  Shell("wine reg add " + allUsers +
        " /v InstallDir /d 'C:\\Program Files\\Brenvale\\' /f >/dev/null 2>&1");
  Shell("wine reg add " + kUninstallKey + " /v InstallLocation /d '" + mineThere +
        "' /f >/dev/null 2>&1");
  auto brenvale = mine.Start();
  const std::string box = AnswerBox();
  EXPECT_NE(box.find("Brenvale\nLa scheda Arduino è su COM5, non su COM4." + kAskForCom4),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("\ndetails: Questo Brenvale non può assegnare COM4 da solo: il programma che "
                     "lo fa come amministratore, brenvale-imposta-com4.exe, c'è solo se Brenvale "
                     "è installato \"Per tutti gli utenti\" o con il pacchetto MSI"),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("Brenvale è installato due volte su questo computer: per tutti gli utenti in "
                     "C:\\Program Files\\Brenvale, e solo per questo utente in " +
                     mineThere +
                     ". Questo è quello solo per questo utente: il pulsante \"Assegna COM4 alla "
                     "scheda\" c'è solo in quello per tutti gli utenti"),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("\nbuttons: Mostra i passaggi per farlo a mano, Apri Gestione dispositivi, "
                     "Chiudi\n"),
            std::string::npos)
      << box;
  EXPECT_NE(brenvale.Exit(15s), 0);
  EXPECT_EQ(Driver("wait-gone 0").status, 0);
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
                      "guida, capitolo 7.\nicon\n",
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
  ASSERT_EQ(board.Read(1, kBoardWait), "0");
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
