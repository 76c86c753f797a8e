#include "serial_error.h"

#include <gtest/gtest.h>

namespace brenvale {
namespace {

TEST(SerialErrorTest, NamesThePortTheDeviceAndTheSystemsReasonInItalian) {
  const SerialError busy(SerialError::Kind::kBusy, "COM4", "/dev/ttyS3", "Device or resource busy");
  EXPECT_STREQ(busy.what(),
               "Impossibile aprire la porta COM4 (/dev/ttyS3): la porta è già in uso da un altro "
               "programma.\nMotivo indicato dal sistema: Device or resource busy");
  EXPECT_EQ(busy.port(), "COM4");

  const SerialError lost(SerialError::Kind::kLineFailed, "COM4", "\\\\.\\COM4", "I/O error");
  EXPECT_STREQ(lost.what(),
               "Errore di trasmissione sulla porta COM4 (\\\\.\\COM4): la linea non accetta più "
               "dati (scheda scollegata o porta guasta).\nMotivo indicato dal sistema: I/O error");

  // The program's own account of what went wrong is not the system's.
  const SerialError unsent(SerialError::Kind::kLineFailed, "COM4", "/dev/COM4",
                           "3 byte non trasmessi: la linea non li accetta",
                           SerialError::Source::kProgram);
  EXPECT_STREQ(unsent.what(),
               "Errore di trasmissione sulla porta COM4 (/dev/COM4): la linea non accetta più "
               "dati (scheda scollegata o porta guasta).\nDettagli: 3 byte non trasmessi: la "
               "linea non li accetta");

  const SerialError closed(SerialError::Kind::kNotOpen, "COM4", "", "");
  EXPECT_STREQ(closed.what(), "Impossibile usare la porta COM4: la porta non è aperta.");
}

}  // namespace
}  // namespace brenvale
