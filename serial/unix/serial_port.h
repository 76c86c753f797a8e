#pragma once

#include <termios.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system_serial_port.h"
#include "uucp_lock.h"

namespace brenvale {

// A serial port over a POSIX terminal device, opened exclusively and in raw
// mode, written without ever blocking. Its UUCP lock is taken before the
// open and kept while the port is open, so that the sketch loader, minicom
// and the like keep off it, and a port that another program has locked is
// not opened at all (an open resets the board and sets the line's speed
// under that program).
class PosixSerialPort : public SystemSerialPort {
 public:
  // The Debian package's rule, which names an Uno /dev/COM4.
  static constexpr char kPackageRule[] = "/usr/lib/udev/rules.d/70-brenvale-com4.rules";

  using PathForPort = std::function<std::string(int port)>;

  // sysfsRoot: where the serial ports are listed for the advice on a port
  // that would not open; lockFolder: where the ports' locks are;
  // packageRule: where the package's udev rule is, when it is installed.
  explicit PosixSerialPort(PathForPort pathForPort,
                           std::chrono::milliseconds startupHold = kBoardStartupHold,
                           std::filesystem::path sysfsRoot = "/sys",
                           std::filesystem::path lockFolder = UucpLock::kFolder,
                           std::filesystem::path packageRule = kPackageRule);
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  bool IsOpen() const override { return fd_ >= 0; }
  std::intptr_t DrainHandle() const override { return fd_; }

 private:
  std::string DeviceName(int port) const override { return pathForPort_(port); }
  void Acquire(const LineSettings& settings) override;
  std::size_t HandOver(std::string_view bytes) override;
  std::size_t InDriver() override;
  void AwaitRoom(Clock::time_point deadline) override;
  void Discard() noexcept override;
  void Release() noexcept override;

  std::vector<SerialPortInfo> ListPorts() const override;
  Com4Way HowToMakeCom4(const SerialPortInfo* board) const override;
  std::vector<std::string> Holders() const override;
  std::optional<UsbId> BoardIds() const override;
  bool HasPackageRule() const override;
  PortReport AccessAdvice() const override;

  void TakeLock();
  void OpenDevice(const std::string& path);
  void TakeExclusiveUse();
  void ApplySettings(const LineSettings& settings);

  PathForPort pathForPort_;
  std::filesystem::path sysfsRoot_;
  std::filesystem::path lockFolder_;
  std::unique_ptr<UucpLock> lock_;
  std::string lockHolder_;  // who had the lock when the port was last refused
  std::filesystem::path packageRule_;
  int fd_ = -1;
  bool exclusive_ = false;
  termios original_{};
};

}  // namespace brenvale
