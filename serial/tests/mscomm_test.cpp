#include "mscomm.h"

#include <gtest/gtest.h>

#include <memory>

#include "recording_serial_ports.h"

namespace brenvale {
namespace {

// The component goes away with the window: the port is closed, also when
// the last command's write fails, and the failure is told once.
TEST(MSCommTest, GoingAwayClosesThePortWhateverTheLastCommandDid) {
  for (const bool failing : {false, true}) {
    std::vector<std::string> log;
    {
      auto ports = std::make_unique<testing::RecordingSerialPorts>(&log);
      ports->failWrites = failing;
      MSComm mscomm1(std::move(ports));
      mscomm1.SetCommPort(4);
      mscomm1.SetPortOpen(true);
      mscomm1.SetOutput(u"128");
      ::testing::internal::CaptureStderr();
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, (std::vector<std::string>{"open COM4 9600", "128", "close"})) << failing;
    EXPECT_EQ(told,
              failing
                  ? "La scheda su COM4 non riceve più dati: forse è stata scollegata.\n"
                    "Controlla il cavo USB, ricollega la scheda e avvia di nuovo "
                    "Brenvale.\n\nPorta: COM4\nMotivo indicato dal sistema: I/O error\nCodice di "
                    "errore: 5\n"
                  : "");
  }
}

}  // namespace
}  // namespace brenvale
