// The reports of a port as the Win32 front end shows them: task dialogs,
// read back through their controls.
#include "com4_report.h"

#include <gtest/gtest.h>

// clang-format off
#include <sddl.h>
// clang-format on

#include <filesystem>
#include <fstream>

#include "forms_runtime.h"
#include "message_box_watcher.h"
#include "serial_error.h"

namespace brenvale {
namespace {

using Kind = SerialError::Kind;

std::wstring Wide8(const std::string& text) { return WideFromUtf8(text); }

// Each report: what is wrong as the main instruction, what to do as the
// content, the details in the expandable part, and "Chiudi".
TEST(Com4ReportTest, EveryPortReportShowsItsThreePartsInATaskDialog) {
  const SerialError missing(Kind::kMissing, "COM4", "\\\\.\\COM4",
                            SystemReason{"Impossibile trovare il file specificato", 2});
  SerialPortInfo uno{"COM3", UsbId{0x2341, 0x0043}};
  uno.entry = "Arduino Uno (COM3)";
  const SerialError busy(Kind::kBusy, "COM4", "\\\\.\\COM4", SystemReason{"Accesso negato", 5});
  const SerialError errors[] = {
      SerialError(missing, ReportOfMissingPort({uno}, DeviceManagerWay(&uno))),
      SerialError(busy, ReportOfBusyPort({})),
      SerialError(Kind::kLineFailed, "COM4", "\\\\.\\COM4", SystemReason{"Errore di I/O", 1117}),
      SerialError(Kind::kNotSerial, "COM4", "\\\\.\\COM4",
                  SystemReason{"Funzione non corretta", 1}),
  };
  for (const SerialError& error : errors) {
    const auto shown = testing::AnswerMessageBoxes(nullptr, [&] { ReportError(error); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, L"Brenvale");
    EXPECT_TRUE(shown[0].hasIcon);
    EXPECT_EQ(shown[0].instruction, Wide8(error.report().problem));
    EXPECT_EQ(shown[0].content, Wide8(error.report().action));
    EXPECT_EQ(shown[0].expanded, Wide8(error.report().details));
    EXPECT_EQ(shown[0].buttons.back(), L"Chiudi");
    EXPECT_EQ(shown[0].expanded.find(L"\\\\.\\"), std::wstring::npos);
  }
  const PortReport& report = errors[0].report();
  EXPECT_EQ(report.problem, "La scheda Arduino è su COM3, non su COM4.");
  EXPECT_NE(report.details.find("\n3. Fai clic con il pulsante destro del mouse su \"Arduino Uno "
                                "(COM3)\" e scegli \"Proprietà\".\n"),
            std::string::npos)
      << report.details;
  EXPECT_TRUE(
      report.details.ends_with("Porta: COM4\nMotivo indicato dal sistema: Impossibile trovare il "
                               "file specificato\nCodice di errore: 2"))
      << report.details;
}

// Enter and Esc close a report: "Chiudi" is its default button, and the
// focus starts on it, not on the control that shows the details.
TEST(Com4ReportTest, EnterAndEscCloseAReport) {
  const SerialError busy(Kind::kBusy, "COM4", "\\\\.\\COM4", SystemReason{"Accesso negato", 5});
  const SerialError error(busy, ReportOfBusyPort({}));
  for (const WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
    const auto report = [&] { ReportError(error); };
    const auto shown = testing::AnswerMessageBoxes(nullptr, report, key);
    ASSERT_EQ(shown.size(), 1u) << "key " << key;
    EXPECT_EQ(shown[0].instruction, Wide8(error.report().problem));
  }
}

// A helper in a folder that the test's user made, as the per-user install
// and the zips are, which Wine gives to that user.
class HelperInUsersFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder);
    std::ofstream(helper).put('x');
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("brenvale-report-" + std::to_string(GetCurrentProcessId()));
  const std::filesystem::path helper = folder / "brenvale-imposta-com4.exe";
};

int g_started = 0;

BOOL WINAPI DeclinedConsent(SHELLEXECUTEINFOW*) {
  ++g_started;
  SetLastError(ERROR_CANCELLED);
  return FALSE;
}

// Every part of the path guarded as an install for all users is.
DWORD AdministratorsOnly(const std::wstring&, PSECURITY_DESCRIPTOR* descriptor) {
  return ConvertStringSecurityDescriptorToSecurityDescriptorW(
             L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)", SDDL_REVISION_1, descriptor,
             nullptr)
             ? ERROR_SUCCESS
             : GetLastError();
}

// Where others than administrators may change the helper's file, Brenvale
// asks for no consent: it starts nothing, and says why and what to do.
TEST_F(HelperInUsersFolder, BrenvaleStartsNoHelperThatOthersMayChange) {
  g_started = 0;
  bool set = true;
  const auto shown = testing::AnswerMessageBoxes(nullptr, [&] {
    set = SetBoardToCom4(helper.wstring(), "USB\\VID_2341&PID_0043\\BRENVALE", DeclinedConsent);
  });
  EXPECT_FALSE(set);
  EXPECT_EQ(g_started, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].instruction,
            L"COM4 non è stata assegnata alla scheda: Brenvale non avvia il programma che la "
            L"assegna da dove si trova.");
  EXPECT_EQ(shown[0].content,
            L"Chiedi all'insegnante (o al tecnico della scuola) di assegnare COM4 alla scheda: "
            L"serve un amministratore.");
  const std::wstring why =
      L"Brenvale non avvia brenvale-imposta-com4.exe, che funziona come "
      L"amministratore, perché anche ";
  EXPECT_EQ(shown[0].expanded.rfind(why, 0), 0u) << shown[0].expanded;
  EXPECT_NE(shown[0].expanded.find(L", non solo gli amministratori, può modificare " +
                                   helper.wstring() + L"."),
            std::wstring::npos)
      << shown[0].expanded;
  EXPECT_NE(shown[0].expanded.find(L"installare Brenvale \"Per tutti gli utenti\""),
            std::wstring::npos);
  EXPECT_EQ(shown[0].buttons.back(), L"Chiudi");
}

// The user answers No to Windows' consent prompt: ShellExecuteExW fails
// with ERROR_CANCELLED, and the report says so and how to try again.
TEST_F(HelperInUsersFolder, ADeclinedConsentPromptSaysThatCom4WasNotSetAndHowToRetry) {
  g_started = 0;
  bool set = true;
  const auto shown = testing::AnswerMessageBoxes(nullptr, [&] {
    set = SetBoardToCom4(helper.wstring(), "USB\\VID_2341&PID_0043\\BRENVALE", DeclinedConsent,
                         AdministratorsOnly);
  });
  EXPECT_EQ(g_started, 1);
  EXPECT_FALSE(set);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].instruction,
            L"COM4 non è stata assegnata alla scheda: hai risposto No alla richiesta di Windows.");
  EXPECT_EQ(shown[0].content,
            L"Per riprovare, avvia di nuovo Brenvale, premi \"Assegna COM4 alla scheda\" e poi "
            L"\"Sì\" nella richiesta di Windows.\nSe Windows chiede la password di un "
            L"amministratore, chiedi all'insegnante (o al tecnico della scuola) di scriverla.");
  EXPECT_TRUE(shown[0].expanded.ends_with(L"\nCodice di errore: 1223")) << shown[0].expanded;
  EXPECT_EQ(shown[0].buttons.back(), L"Chiudi");
}

}  // namespace
}  // namespace brenvale
