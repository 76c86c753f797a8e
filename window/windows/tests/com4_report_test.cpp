// The reports of a port as the Win32 front end shows them: task dialogs,
// read back through their controls.
#include "com4_report.h"

#include <gtest/gtest.h>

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

BOOL WINAPI DeclinedConsent(SHELLEXECUTEINFOW*) {
  SetLastError(ERROR_CANCELLED);
  return FALSE;
}

// The user answers No to Windows' consent prompt: ShellExecuteExW fails
// with ERROR_CANCELLED, and the report says so and how to try again.
TEST(Com4ReportTest, ADeclinedConsentPromptSaysThatCom4WasNotSetAndHowToRetry) {
  bool set = true;
  const auto shown = testing::AnswerMessageBoxes(nullptr, [&] {
    set = SetBoardToCom4(L"C:\\Brenvale\\brenvale-imposta-com4.exe",
                         "USB\\VID_2341&PID_0043\\BRENVALE", DeclinedConsent);
  });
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
