#pragma once

#include <string>
#include <vector>

#include "serial_backend.h"
#include "serial_error.h"

namespace brenvale::testing {

// Serial ports that take every byte at once and log what the component asked
// of them: "open COM4 9600", each command's bytes, "close" or "abandon".
// Where a test asks, the writes fail.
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
  bool ContinueClose() override {
    Close();
    return true;
  }
  void Abandon() noexcept override {
    open = false;
    log->push_back("abandon");
  }
  bool IsOpen() const override { return open; }
  void Write(std::string_view bytes) override {
    log->push_back(std::string(bytes));
    if (failWrites) {
      throw SerialError(SerialError::Kind::kLineFailed, "COM4", "", SystemReason{"I/O error", 5});
    }
  }
  void Drain() override {}
  std::size_t Pending() const override { return 0; }
  std::chrono::milliseconds HeldFor() const override { return {}; }
  std::intptr_t DrainHandle() const override { return 0; }

  std::vector<std::string>* log;
  bool open = false;
  bool failWrites = false;  // every write fails after it is logged
};

}  // namespace brenvale::testing
