#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "lock_testing.h"
#include "mscomm.h"
#include "pseudo_terminal.h"
#include "serial_port.h"

namespace brenvale::testing {

// A component whose COM4 is a pseudo-terminal; every other port is missing.
// Output goes out at once after the open unless a test asks for the board's
// start-up hold. The ports' locks are in a folder of the fixture's own, and
// the package's udev rule is never there, whatever this machine has
// installed: the reports read the same everywhere.
class SerialFixture : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;

  std::unique_ptr<MSComm> MakeComponent(
      std::chrono::milliseconds startupHold = std::chrono::milliseconds::zero()) {
    return std::make_unique<MSComm>(std::make_unique<PosixSerialPort>(
        [this](int port) {
          return port == 4 ? board.SlavePath() : "/nonexistent/ttyS" + std::to_string(port - 1);
        },
        startupHold, "/sys", locks.Path(), NoPackageRule()));
  }

  void OpenCom4(MSComm& component, const std::string& settings = "9600,N,8,1") {
    component.SetCommPort(4);
    component.SetSettings(settings);
    component.SetPortOpen(true);
  }

  // What a handler does that sends the text: a write of each character, and
  // the end of the command as the handler returns.
  void Send(const std::string& text) {
    for (const char c : text) {
      MSComm1->SetOutput(std::u16string(1, static_cast<char16_t>(c)));
    }
    MSComm1->EndCommand();
  }

  // The window's event loop as far as the line goes: waits for the hold or
  // the pause to be over, or for the line to take more, and drains, until
  // nothing is pending or the time is up.
  void RunEventLoop(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (MSComm1->HasPendingOutput() && Clock::now() < deadline) {
      if (const auto held = MSComm1->OutputHeldFor(); held.count() > 0) {
        std::this_thread::sleep_for(held);
      } else {
        pollfd watch{static_cast<int>(MSComm1->DrainHandle()), POLLOUT, 0};
        ::poll(&watch, 1, 100);
      }
      MSComm1->DrainOutput();
    }
  }

  PseudoTerminal board;
  std::filesystem::path NoPackageRule() const { return locks.Path() / "no-package-rule"; }

  TemporaryFolder locks{"serial-locks"};
  std::unique_ptr<MSComm> MSComm1 = MakeComponent();
};

}  // namespace brenvale::testing
