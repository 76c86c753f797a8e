#pragma once

#include <string>
#include <vector>

#include "system_serial_port.h"
#include "windows_api.h"

namespace brenvale {

// A serial port through the Win32 comm API, opened exclusively and written
// with overlapped I/O, so that no write ever waits for the device. Each
// command goes to the driver in one write. The port's claim (port_claim.h)
// is made before the open and kept while the port is open, so that the
// sketch loader keeps off it; a port whose claim this program cannot make
// is not opened at all (an open resets the board and sets the line's speed
// under whoever has it, and Wine's open is not exclusive).
class Win32SerialPort : public SystemSerialPort {
 public:
  explicit Win32SerialPort(std::chrono::milliseconds startupHold = kBoardStartupHold);
  ~Win32SerialPort() override;
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
  // Signalled once the write under way has ended, until its end is taken in.
  std::intptr_t DrainHandle() const override {
    return reinterpret_cast<std::intptr_t>(written_.hEvent);
  }

 private:
  std::string DeviceName(int port) const override;
  void Acquire(const LineSettings& settings) override;
  std::size_t HandOver(std::string_view bytes) override;
  std::size_t InDriver() override;
  void AwaitRoom(Clock::time_point deadline) override;
  void Discard() noexcept override;
  // A write ends only once the line has carried all of it.
  bool HidesWrites() const override { return true; }
  void Release() noexcept override;

  std::vector<SerialPortInfo> ListPorts() const override;
  Com4Way HowToMakeCom4(const SerialPortInfo* board) const override;
  std::vector<std::string> Holders() const override;
  PortReport AccessAdvice() const override { return {}; }

  void TakeClaim();
  void OpenDevice();
  void ApplySettings(const LineSettings& settings);
  void StartWrite();
  bool FinishWrite();
  SerialError Failure(SerialError::Kind kind, DWORD error) const;
  using SystemSerialPort::Failure;

  HANDLE claim_ = nullptr;
  std::string claimHolder_;  // who had the claim when the port was last refused
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DCB original_{};
  OVERLAPPED written_{};
  std::string inFlight_;  // the bytes of the write under way; the system reads them until it ends
  bool writing_ = false;
};

}  // namespace brenvale
