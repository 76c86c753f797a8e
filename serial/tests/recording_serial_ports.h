#pragma once

#include <string>
#include <vector>

#include "serial_backend.h"
#include "serial_error.h"

namespace brenvale::testing {

// Serial ports that take every byte at once and log what the component asked
// of them: "open COM4 9600", each command's bytes, "close". Once lineGone is
// set, as when the board is unplugged, every write fails and what it was
// given stays pending.
struct RecordingSerialPorts : SerialBackend {
  explicit RecordingSerialPorts(std::vector<std::string>* events) : log(events) {}

  void Open(int port, const LineSettings& settings) override {
    log->push_back("open COM" + std::to_string(port) + " " + std::to_string(settings.baud));
    open = true;
  }
  void Close() override {
    open = false;
    log->push_back("close");
  }
  bool IsOpen() const override { return open; }
  void Write(std::string_view bytes) override {
    if (lineGone) {
      unsent += bytes;
      Fail();
    }
    log->push_back(std::string(bytes));
  }
  void Drain() override {
    if (!unsent.empty()) {
      Fail();
    }
  }
  std::size_t Pending() const override { return unsent.size(); }
  std::chrono::milliseconds HeldFor() const override { return {}; }
  std::intptr_t DrainHandle() const override { return 0; }

  void Fail() {
    ++failedWrites;
    throw SerialError(SerialError::Kind::kLineFailed, "COM4", "COM4", "scheda scollegata");
  }

  std::vector<std::string>* log;
  bool open = false;
  bool lineGone = false;
  std::string unsent;
  int failedWrites = 0;
};

}  // namespace brenvale::testing
