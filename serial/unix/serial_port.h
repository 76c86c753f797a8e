#pragma once

#include <termios.h>

#include <functional>
#include <string>

#include "output_queue.h"
#include "serial_backend.h"
#include "serial_error.h"

namespace brenvale {

// A serial port over a POSIX terminal device, opened exclusively and in raw
// mode, written without ever blocking.
class PosixSerialPort : public SerialBackend {
 public:
  using PathForPort = std::function<std::string(int port)>;

  explicit PosixSerialPort(PathForPort pathForPort);
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  void Open(int port, const LineSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  void Write(std::string_view bytes) override;
  void Drain() override;
  std::size_t Pending() const override { return queue_.Size(); }
  std::intptr_t DrainHandle() const override { return fd_; }

 private:
  void OpenDevice();
  void TakeExclusiveUse();
  void ApplySettings(const LineSettings& settings);
  void FlushBeforeClose();
  void Release() noexcept;
  SerialError Failure(SerialError::Kind kind, int error) const;
  SerialError Failure(SerialError::Kind kind, const std::string& reason) const;

  PathForPort pathForPort_;
  std::string port_;
  std::string device_;
  int fd_ = -1;
  bool exclusive_ = false;
  termios original_{};
  LineSettings settings_;
  OutputQueue queue_;
};

}  // namespace brenvale
