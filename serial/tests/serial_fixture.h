#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mscomm.h"
#include "pseudo_terminal.h"
#include "serial_port.h"

namespace brenvale::testing {

// A component whose COM4 is a pseudo-terminal; every other port is missing.
// Output goes out at once after the open unless a test asks for the board's
// start-up hold.
class SerialFixture : public ::testing::Test {
 protected:
  std::unique_ptr<MSComm> MakeComponent(
      std::chrono::milliseconds startupHold = std::chrono::milliseconds::zero()) {
    return std::make_unique<MSComm>(std::make_unique<PosixSerialPort>(
        [this](int port) {
          return port == 4 ? board.SlavePath() : "/nonexistent/ttyS" + std::to_string(port - 1);
        },
        startupHold));
  }

  void OpenCom4(MSComm& component) {
    component.SetCommPort(4);
    component.SetSettings("9600,N,8,1");
    component.SetPortOpen(true);
  }

  PseudoTerminal board;
  std::unique_ptr<MSComm> MSComm1 = MakeComponent();
};

}  // namespace brenvale::testing
