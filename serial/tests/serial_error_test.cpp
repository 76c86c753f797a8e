#include "serial_error.h"

#include <gtest/gtest.h>

namespace brenvale {
namespace {

using Kind = SerialError::Kind;

// Each report in its three parts: what is wrong, what to do, and the port
// with the system's reason, its code on a line of its own.
TEST(SerialErrorTest, EveryReportSaysWhatIsWrongWhatToDoAndTheDetails) {
  const struct {
    SerialError error;
    PortReport report;
  } cases[] = {
      {SerialError(Kind::kBusy, "COM4", "/dev/ttyS3", SystemReason{"Device or resource busy", 16}),
       {"La porta COM4 è già usata da un altro programma.",
        "Chiudi il programma che usa la porta e avvia di nuovo Brenvale.",
        "Porta: COM4 (/dev/ttyS3)\nMotivo indicato dal sistema: Device or resource busy\nCodice "
        "di errore: 16"}},
      // No device path; the system's words for a missing port too.
      {SerialError(Kind::kMissing, "COM4", "\\\\.\\COM4",
                   SystemReason{"Impossibile trovare il file specificato", 2}),
       {"La porta COM4 non esiste su questo computer: la scheda Arduino non è collegata.",
        "Collega la scheda al computer con il cavo USB e avvia di nuovo Brenvale.",
        "Porta: COM4\nMotivo indicato dal sistema: Impossibile trovare il file specificato\nCodice "
        "di errore: 2"}},
      {SerialError(Kind::kAccessDenied, "COM4", "/dev/COM4", SystemReason{"Permission denied", 13}),
       {"Non hai il permesso di usare la porta COM4.",
        "Chiedi all'insegnante (o al tecnico della scuola) di darti accesso alla porta: guida, "
        "capitolo 7.",
        "Porta: COM4 (/dev/COM4)\nMotivo indicato dal sistema: Permission denied\nCodice di "
        "errore: 13"}},
      {SerialError(Kind::kNotSerial, "COM4", "/dev/COM4",
                   SystemReason{"Inappropriate ioctl for device", 25}),
       {"COM4 non è una porta seriale: il nome è di un altro dispositivo.",
        "Assegna COM4 alla scheda Arduino come spiega la guida nel capitolo 4, poi avvia di nuovo "
        "Brenvale.",
        "Porta: COM4 (/dev/COM4)\nMotivo indicato dal sistema: Inappropriate ioctl for "
        "device\nCodice di errore: 25"}},
      // A code that the system has no words for.
      {SerialError(Kind::kLineFailed, "COM4", "\\\\.\\COM4", SystemReason{"", 60000}),
       {"La scheda su COM4 non riceve più dati: forse è stata scollegata.",
        "Controlla il cavo USB, ricollega la scheda e avvia di nuovo Brenvale.",
        "Porta: COM4\nCodice di errore: 60000"}},
      // The program's own account of what went wrong is not the system's.
      {SerialError(Kind::kLineFailed, "COM4", "/dev/COM4",
                   "3 byte non trasmessi: la linea non li accetta"),
       {"La scheda su COM4 non riceve più dati: forse è stata scollegata.",
        "Controlla il cavo USB, ricollega la scheda e avvia di nuovo Brenvale.",
        "Porta: COM4 (/dev/COM4)\nDettagli: 3 byte non trasmessi: la linea non li accetta"}},
      // A board that stopped taking data is there still: it is not said to be
      // unplugged, and what it missed is to be sent again.
      {SerialError(Kind::kLineStalled, "COM4", "/dev/COM4",
                   "82938 byte non trasmessi: la linea non li accetta"),
       {"La scheda su COM4 ha smesso di ricevere dati: gli ultimi valori non le sono arrivati.",
        "Scollega e ricollega la scheda, avvia di nuovo Brenvale e invia di nuovo il valore.",
        "Porta: COM4 (/dev/COM4)\nDettagli: 82938 byte non trasmessi: la linea non li accetta"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.report().problem, c.report.problem);
    EXPECT_EQ(c.error.report().action, c.report.action);
    EXPECT_EQ(c.error.report().details, c.report.details);
    EXPECT_EQ(c.error.what(), ReportText(c.report));
  }
  EXPECT_EQ(cases[0].error.port(), "COM4");
  // The system's code comes as it was given, and the program's account has none.
  EXPECT_EQ(cases[0].error.reason(), "Device or resource busy");
  EXPECT_EQ(cases[0].error.code(), 16UL);
  EXPECT_EQ(cases[4].error.code(), 60000UL);
  EXPECT_EQ(cases[5].error.code(), std::nullopt);
}

// What is known of the case leads; the error's own details follow.
TEST(SerialErrorTest, AdviceTakesTheLeadAndKeepsThePortAndTheReason) {
  const SerialError busy(Kind::kBusy, "COM4", "/dev/ttyS3",
                         SystemReason{"Device or resource busy", 16});
  const SerialError told(busy, ReportOfBusyPort({"screen (PID 9)"}));
  EXPECT_EQ(told.kind(), Kind::kBusy);
  EXPECT_EQ(told.code(), 16UL);
  EXPECT_STREQ(told.what(),
               "La porta COM4 è già usata da screen (PID 9).\nChiudi quel programma e avvia di "
               "nuovo Brenvale.\n\nPorta: COM4 (/dev/ttyS3)\nMotivo indicato dal sistema: Device "
               "or resource busy\nCodice di errore: 16");
}

TEST(SerialErrorTest, AValueErrorIsOneLine) {
  const SerialError settings(Kind::kInvalidSettings, "\"9600,x\"");
  EXPECT_STREQ(settings.what(), "Impostazioni della linea non valide: \"9600,x\".");
  EXPECT_TRUE(settings.report().action.empty());
}

}  // namespace
}  // namespace brenvale
