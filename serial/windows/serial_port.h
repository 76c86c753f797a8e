#pragma once

#include <string>

#include "system_serial_port.h"
#include "windows_api.h"

namespace brenvale {

// A serial port through the Win32 comm API, opened exclusively and written
// with overlapped I/O, so that no write ever waits for the device.
class Win32SerialPort : public SystemSerialPort {
 public:
  explicit Win32SerialPort(std::chrono::milliseconds startupHold = kBoardStartupHold);
  ~Win32SerialPort() override;
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
  void Write(std::string_view bytes) override;
  void Drain() override;
  // Signalled when the write in flight completes.
  std::intptr_t DrainHandle() const override {
    return reinterpret_cast<std::intptr_t>(written_.hEvent);
  }

 private:
  std::string DeviceName(int port) const override;
  void Acquire(const LineSettings& settings) override;
  void Flush(Clock::time_point deadline) override;
  void Release() noexcept override;
  std::string Advice(const SerialError& error) const override;

  void OpenDevice();
  void ApplySettings(const LineSettings& settings);
  void StartWrite();
  bool FinishWrite(bool wait, DWORD timeoutMs);
  SerialError Failure(SerialError::Kind kind, DWORD error) const;
  using SystemSerialPort::Failure;

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DCB original_{};
  OVERLAPPED written_{};
  std::string inFlight_;  // the bytes of the write under way; the system reads them until it ends
  bool writing_ = false;
};

}  // namespace brenvale
