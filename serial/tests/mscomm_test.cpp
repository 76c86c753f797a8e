#include "mscomm.h"

#include <gtest/gtest.h>

#include <memory>

#include "recording_serial_ports.h"
#include "serial_error.h"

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

// Closing from the event loop ends the last command first. On a line that
// has failed already, and been reported, it tries nothing more: it only
// gives the port back.
TEST(MSCommTest, ClosingFromTheEventLoopEndsTheLastCommandOrGivesAFailedLineUp) {
  using Log = std::vector<std::string>;
  for (const bool failing : {false, true}) {
    Log log;
    auto ports = std::make_unique<testing::RecordingSerialPorts>(&log);
    auto* line = ports.get();
    MSComm mscomm1(std::move(ports));
    mscomm1.SetCommPort(4);
    mscomm1.SetPortOpen(true);
    line->failWrites = failing;
    mscomm1.SetOutput(u"128");
    if (failing) {
      EXPECT_THROW(mscomm1.EndCommand(), SerialError);
    }
    EXPECT_TRUE(mscomm1.ContinueClosing());
    EXPECT_FALSE(mscomm1.PortOpen());
    const Log expected{"open COM4 9600", "128", failing ? "abandon" : "close"};
    EXPECT_EQ(log, expected);
  }
}

}  // namespace
}  // namespace brenvale
