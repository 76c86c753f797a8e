#include "com4_setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "system_message.h"

// The helper against devices made in the Wine prefix's SetupAPI database.
// Wine cannot take the COM name database's steps nor restart a device:
// those are recorded instead, with the board's PortName as each step found
// it.
namespace brenvale::com4_setup {
namespace {

using testing::DeviceFixture;

const std::wstring kBoard = L"USB\\VID_2341&PID_0043\\BRENVALETEST1";
const std::wstring kUnoIds = L"USB\\VID_2341&PID_0043&REV_0001";
const std::wstring kBoardsObject = L"\\Device\\USBSER000";

struct RecordedSteps : PortNumberSteps {
  bool InUse(unsigned number) override {
    log.push_back("in use? COM" + std::to_string(number) + Now());
    return number == 4 && com4Reserved;
  }
  void Claim(unsigned number) override {
    log.push_back("claim COM" + std::to_string(number) + Now());
    if (claimFails) {
      throw SetupFailure("impossibile riservare COM4\nMotivo indicato dal sistema: prova");
    }
  }
  void Release(unsigned number) override {
    log.push_back("release COM" + std::to_string(number) + Now());
  }
  bool Restart(HDEVINFO, SP_DEVINFO_DATA&, unsigned number) override {
    log.push_back("restart as COM" + std::to_string(number) + Now());
    restarted = true;
    return restarts;
  }
  // Before the restart the board's old number names its device object, and
  // after it COM4 names the one given.
  std::wstring PortTarget(const std::wstring& name) override {
    if (name == L"COM5" && !restarted) {
      return kBoardsObject;
    }
    return name == L"COM4" && restarted ? com4Target : L"";
  }
  // The board's PortName as the step finds it.
  std::string Now() const {
    const std::wstring name = DeviceFixture::PortName(kBoard);
    return " (" + std::string(name.begin(), name.end()) + ")";
  }

  std::vector<std::string> log;
  bool com4Reserved = false;
  bool claimFails = false;
  bool restarts = true;
  bool restarted = false;
  std::wstring com4Target = kBoardsObject;
};

// Each report as one text: its problem, its action, then its details after
// a blank line.
struct RecordedPrompts : Prompts {
  void Done(const PortReport& report) override { done.push_back(Text(report)); }
  void Refused(const PortReport& report) override { refused.push_back(Text(report)); }
  bool Ask(const PortReport& question) override {
    asked.push_back(Text(question));
    return answer;
  }
  static std::wstring Text(const PortReport& report) { return WideFromUtf8(ReportText(report)); }
  std::vector<std::wstring> done;
  std::vector<std::wstring> refused;
  std::vector<std::wstring> asked;
  bool answer = false;
};

class Com4SetupTest : public ::testing::Test {
 protected:
  std::unique_ptr<DeviceFixture> Device(const GUID& deviceClass, const std::wstring& id,
                                        const std::wstring& ids, const std::wstring& name,
                                        const std::wstring& port) {
    return std::make_unique<DeviceFixture>(deviceClass, id, ids, name, port);
  }
  Status Run(const std::vector<std::wstring>& arguments) {
    return SetUpCom4(arguments, steps, prompts);
  }

  RecordedSteps steps;
  RecordedPrompts prompts;
  std::unique_ptr<DeviceFixture> board =
      Device(GUID_DEVCLASS_PORTS, kBoard, kUnoIds, L"Arduino Uno (COM5)", L"COM5");
};

TEST_F(Com4SetupTest, MakesTheBoardCom4InDeviceManagersOrderNamedOrAlonePluggedIn) {
  for (const std::vector<std::wstring>& arguments :
       {std::vector<std::wstring>{kBoard}, std::vector<std::wstring>{}}) {
    SCOPED_TRACE(arguments.size());
    board.reset();  // its device goes with it
    board = Device(GUID_DEVCLASS_PORTS, kBoard, kUnoIds, L"Arduino Uno (COM5)", L"COM5");
    steps.log.clear();
    steps.restarted = false;
    prompts.done.clear();
    EXPECT_EQ(Run(arguments), kReady);
    EXPECT_EQ(DeviceFixture::PortName(kBoard), L"COM4");
    EXPECT_EQ(steps.log,
              (std::vector<std::string>{"in use? COM4 (COM5)", "claim COM4 (COM5)",
                                        "release COM5 (COM4)", "restart as COM4 (COM4)"}));
    EXPECT_EQ(prompts.done, std::vector<std::wstring>{
                                L"Fatto: la scheda \"Arduino Uno\" ora è sulla porta COM4 (prima "
                                L"era COM5).\nBrenvale si riavvia da solo e la usa."});
    EXPECT_TRUE(prompts.refused.empty());
  }
}

TEST_F(Com4SetupTest, RefusesWithItsReasonAndChangesNothing) {
  const std::wstring other = L"USB\\VID_2341&PID_0043\\BRENVALETEST2";
  const std::wstring mouse = L"USB\\VID_046D&PID_C52B\\BRENVALETEST3";
  const auto elsewhere = Device(GUID_DEVCLASS_MOUSE, other, kUnoIds, L"Non una porta", L"");
  const auto notABoard =
      Device(GUID_DEVCLASS_PORTS, mouse, L"USB\\VID_046D&PID_C52B", L"Ricevitore (COM6)", L"COM6");
  const struct {
    std::vector<std::wstring> arguments;
    const wchar_t* reason;
  } cases[] = {
      {{L"USB\\VID_2341&PID_0043\\NONCOLLEGATA"},
       L"la scheda non è più collegata.\nCollegala e avvia di nuovo Brenvale."},
      {{other}, L"\"Non una porta\" non è una porta seriale"},
      {{mouse}, L"\"Ricevitore (COM6)\" non sembra una scheda Arduino (USB 046d:c52b)"},
      {{kBoard, L"COM4"}, L"al massimo un argomento"},
      {{L""}, L"non è l'identificativo di un dispositivo"},
      {{L"COM5"}, L"non è l'identificativo di un dispositivo"},
      {{L"USB\\VID_2341&PID_0043\\A B"}, L"non è l'identificativo di un dispositivo"},
      {{L"USB\\VID_2341&PID_0043\\A,B"}, L"non è l'identificativo di un dispositivo"},
      {{L"USB\\VID_2341&PID_0043\\A\tB"}, L"non è l'identificativo di un dispositivo"},
      {{L"USB\\VID_2341&PID_0043\\\u00c8"}, L"non è l'identificativo di un dispositivo"},
      {{L"USB\\\\..\\x"}, L"non è l'identificativo di un dispositivo"},
      {{L"USB\\" + std::wstring(250, L'A')}, L"non è l'identificativo di un dispositivo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    prompts.refused.clear();
    EXPECT_EQ(Run(c.arguments), kRefused);
    ASSERT_EQ(prompts.refused.size(), 1u);
    EXPECT_EQ(prompts.refused[0].rfind(L"COM4 non è stata assegnata alla scheda: ", 0), 0u);
    EXPECT_NE(prompts.refused[0].find(c.reason), std::wstring::npos)
        << ::testing::PrintToString(prompts.refused[0]);
    // Once Brenvale has closed, how to try again, or what else to do.
    EXPECT_TRUE(prompts.refused[0].find(L"avvia di nuovo Brenvale") != std::wstring::npos)
        << ::testing::PrintToString(prompts.refused[0]);
  }
  EXPECT_TRUE(steps.log.empty());
  EXPECT_TRUE(prompts.done.empty());
  EXPECT_EQ(DeviceFixture::PortName(kBoard), L"COM5");
  EXPECT_EQ(DeviceFixture::PortName(mouse), L"COM6");
}

TEST_F(Com4SetupTest, WithoutAnArgumentItWantsExactlyOneBoard) {
  board.reset();
  EXPECT_EQ(Run({}), kRefused);
  board = Device(GUID_DEVCLASS_PORTS, kBoard, kUnoIds, L"Arduino Uno (COM5)", L"COM5");
  const auto second =
      Device(GUID_DEVCLASS_PORTS, L"USB\\VID_1A86&PID_7523\\BRENVALETEST4",
             L"USB\\VID_1A86&PID_7523&REV_0264", L"USB-SERIAL CH340 (COM7)", L"COM7");
  EXPECT_EQ(Run({}), kRefused);
  ASSERT_EQ(prompts.refused.size(), 2u);
  EXPECT_NE(prompts.refused[0].find(L"nessuna scheda Arduino è collegata"), std::wstring::npos);
  for (const wchar_t* part :
       {L"sembrano schede Arduino ", L"\"Arduino Uno (COM5)\"", L"\"USB-SERIAL CH340 (COM7)\"",
        L".\nLascia collegata solo quella da usare, poi avvia di nuovo Brenvale e premi \"Assegna "
        L"COM4 alla scheda\"."}) {
    EXPECT_NE(prompts.refused[1].find(part), std::wstring::npos)
        << ::testing::PrintToString(prompts.refused[1]);
  }
  EXPECT_TRUE(steps.log.empty());
}

TEST_F(Com4SetupTest, TakesEveryInstanceIdThatWindowsAllows) {
  board.reset();
  const struct {
    std::wstring id;
    std::wstring hardwareId;
    std::wstring name;
  } boards[] = {
      // FTDI's own driver joins the parts of its bus's ids with "+".
      {L"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", L"FTDIBUS\\COMPORT&VID_0403&PID_6001",
       L"USB Serial Port (COM5)"},
      {L"USB\\VID_1A86&PID_7523\\5&2B5B8C2A&0&2", L"USB\\VID_1A86&PID_7523&REV_0264",
       L"USB-SERIAL CH340 (COM5)"},
  };
  for (const auto& b : boards) {
    SCOPED_TRACE(::testing::PrintToString(b.id));
    const auto device = Device(GUID_DEVCLASS_PORTS, b.id, b.hardwareId, b.name, L"COM5");
    prompts.done.clear();
    steps.restarted = false;
    EXPECT_EQ(Run({b.id}), kReady);
    EXPECT_TRUE(prompts.refused.empty()) << ::testing::PrintToString(prompts.refused);
    EXPECT_EQ(DeviceFixture::PortName(b.id), L"COM4");
    ASSERT_EQ(prompts.done.size(), 1u);
    EXPECT_NE(prompts.done[0].find(L"la scheda \"" + b.name.substr(0, b.name.size() - 7) +
                                   L"\" ora è sulla porta COM4 (prima era COM5)"),
              std::wstring::npos)
        << ::testing::PrintToString(prompts.done[0]);
  }
}

TEST_F(Com4SetupTest, NeverTakesCom4FromADevicePluggedInOfAnyClassInAnyCase) {
  const std::wstring holderId = L"ACPI\\PNP0501\\BRENVALETEST5";
  const struct {
    GUID deviceClass;
    const wchar_t* name;
    const wchar_t* portName;
    std::vector<const wchar_t*> steps;
  } holders[] = {
      {GUID_DEVCLASS_PORTS,
       L"Porta di comunicazione (COM4)",
       L"COM4",
       {L"2. Apri il gruppo \"Porte (COM e LPT)\", fai clic con il pulsante destro del mouse su "
        L"\"Porta di comunicazione (COM4)\" e scegli \"Proprietà\"",
        L"3. In alto fai clic su \"Impostazioni della porta\", poi premi \"Avanzate...\"",
        L"In \"Numero porta COM\" scegli un numero libero"}},
      {GUID_DEVCLASS_PORTS,
       L"Porta di comunicazione (com4)",
       L"com4",
       {L"\"Porte (COM e LPT)\", fai clic con il pulsante destro del mouse su \"Porta di "
        L"comunicazione (com4)\""}},
      {GUID_DEVCLASS_MODEM,
       L"Modem standard",
       L"COM4",
       {L"fai clic con il pulsante destro del mouse su \"Modem standard\" e scegli "
        L"\"Proprietà\"",
        L"il numero della porta COM"}},
  };
  for (const auto& h : holders) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(h.name)));
    const auto holder = Device(h.deviceClass, holderId, L"ACPI\\PNP0501", h.name, h.portName);
    prompts.refused.clear();
    EXPECT_EQ(Run({kBoard}), kRefused);
    ASSERT_EQ(prompts.refused.size(), 1u);
    const std::wstring& text = prompts.refused[0];
    for (const std::wstring& part : std::vector<std::wstring>{
             L"COM4 non è stata assegnata alla scheda: la usa il dispositivo \"" +
                 std::wstring(h.name) +
                 L"\", collegato a questo computer.\nAssegna a quel "
                 L"dispositivo un altro numero, o scollegalo; poi avvia di "
                 L"nuovo Brenvale e premi \"Assegna COM4 alla scheda\".",
             L"1. Apri Gestione dispositivi: scrivi \"Gestione dispositivi\" nel menu Start e "
             L"premi Invio."}) {
      EXPECT_NE(text.find(part), std::wstring::npos) << ::testing::PrintToString(text);
    }
    for (const wchar_t* step : h.steps) {
      EXPECT_NE(text.find(step), std::wstring::npos) << ::testing::PrintToString(text);
    }
  }
  EXPECT_TRUE(steps.log.empty());
  EXPECT_EQ(DeviceFixture::PortName(kBoard), L"COM5");
}

// The claim of COM4 is undone when the board's PortName cannot be written
// (a board without its "Device Parameters" key), unless COM4 was reserved
// before.
TEST_F(Com4SetupTest, UndoesItsClaimWhenThePortNameCannotBeWritten) {
  board.reset();
  board = Device(GUID_DEVCLASS_PORTS, kBoard, kUnoIds, L"Arduino Uno", L"");
  for (const bool reserved : {false, true}) {
    SCOPED_TRACE(reserved);
    steps.log.clear();
    steps.com4Reserved = reserved;
    prompts.answer = true;
    prompts.refused.clear();
    EXPECT_EQ(Run({kBoard}), kRefused);
    std::vector<std::string> log{"in use? COM4 ()", "claim COM4 ()"};
    if (!reserved) {
      log.emplace_back("release COM4 ()");
    }
    EXPECT_EQ(steps.log, log);
    ASSERT_EQ(prompts.refused.size(), 1u);
    EXPECT_EQ(prompts.refused[0].rfind(
                  L"Non è stato possibile assegnare COM4 alla scheda: impossibile aprire le "
                  L"impostazioni della porta.\nAssegna COM4 a mano: guida, capitolo 4.\n\nMotivo "
                  L"indicato dal sistema: ",
                  0),
              0u)
        << ::testing::PrintToString(prompts.refused[0]);
    EXPECT_EQ(DeviceFixture::PortName(kBoard), L"");
  }
}

TEST_F(Com4SetupTest, AsksBeforeItTakesACom4ThatOnlyAnAbsentDeviceReserved) {
  steps.com4Reserved = true;
  EXPECT_EQ(Run({kBoard}), kDeclined);
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0],
            L"COM4 è riservata a un dispositivo che ora non è collegato.\nVuoi assegnare COM4 alla "
            L"scheda \"Arduino Uno\"?\n\nQuel dispositivo resta impostato su COM4: se lo "
            L"ricolleghi, due porte avranno lo stesso numero e una delle due potrebbe non "
            L"funzionare. Allora assegnagli un altro numero in Gestione dispositivi: "
            L"\"Proprietà\", \"Impostazioni della porta\", \"Avanzate...\", \"Numero porta "
            L"COM\".");
  EXPECT_EQ(steps.log, std::vector<std::string>{"in use? COM4 (COM5)"});
  EXPECT_EQ(DeviceFixture::PortName(kBoard), L"COM5");

  prompts.answer = true;
  steps.log.clear();
  EXPECT_EQ(Run({kBoard}), kReady);
  EXPECT_EQ(DeviceFixture::PortName(kBoard), L"COM4");
  EXPECT_EQ(steps.log.size(), 4u);
}

TEST_F(Com4SetupTest, ABoardOnCom4AlreadyAFailedStepAndADeviceThatWantsReplugging) {
  {
    const auto onCom4 = Device(GUID_DEVCLASS_PORTS, L"USB\\VID_2A03&PID_0043\\BRENVALETEST6",
                               L"USB\\VID_2A03&PID_0043", L"Arduino Uno (COM4)", L"COM4");
    EXPECT_EQ(Run({L"USB\\VID_2A03&PID_0043\\BRENVALETEST6"}), kReady);
    EXPECT_EQ(prompts.done.back(),
              L"La scheda \"Arduino Uno\" è già sulla porta COM4.\nBrenvale può usarla, e ora si "
              L"riavvia da solo.");
    EXPECT_TRUE(steps.log.empty());
  }

  steps.claimFails = true;
  EXPECT_EQ(Run({kBoard}), kRefused);
  EXPECT_EQ(prompts.refused.back(),
            L"Non è stato possibile assegnare COM4 alla scheda: impossibile riservare COM4.\n"
            L"Assegna COM4 a mano: guida, capitolo 4.\n\nMotivo indicato dal sistema: prova");
  EXPECT_EQ(DeviceFixture::PortName(kBoard), L"COM5");

  steps.claimFails = false;
  steps.restarts = false;
  EXPECT_EQ(Run({kBoard}), kReplugBoard);
  EXPECT_EQ(DeviceFixture::PortName(kBoard), L"COM4");
  EXPECT_EQ(prompts.done.back(),
            L"Fatto: la scheda \"Arduino Uno\" avrà la porta COM4 (prima era COM5) quando la "
            L"ricolleghi.\nScollega la scheda, ricollegala e avvia di nuovo Brenvale.");
}

// "Fatto" only once COM4 names the board's own device: where it names
// another's, or none, the board has COM4 once it is plugged in again.
TEST_F(Com4SetupTest, ItSaysDoneOnlyOnceCom4NamesTheBoardsOwnDevice) {
  const struct {
    const wchar_t* com4Target;
    Status status;
    const wchar_t* said;
  } cases[] = {
      {L"\\Device\\USBSER000", kReady, L"ora è sulla porta COM4 (prima era COM5)"},
      {L"\\Device\\Serial0", kReplugBoard,
       L"avrà la porta COM4 (prima era COM5) quando la ricolleghi"},
      {L"", kReplugBoard, L"avrà la porta COM4 (prima era COM5) quando la ricolleghi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.com4Target)));
    board.reset();
    board = Device(GUID_DEVCLASS_PORTS, kBoard, kUnoIds, L"Arduino Uno (COM5)", L"COM5");
    steps.restarted = false;
    steps.com4Target = c.com4Target;
    EXPECT_EQ(Run({kBoard}), c.status);
    ASSERT_FALSE(prompts.done.empty());
    EXPECT_NE(prompts.done.back().find(c.said), std::wstring::npos)
        << ::testing::PrintToString(prompts.done.back());
  }
}

}  // namespace
}  // namespace brenvale::com4_setup
