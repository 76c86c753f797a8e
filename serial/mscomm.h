#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "form_services.h"
#include "line_settings.h"
#include "port_name.h"
#include "serial_backend.h"

namespace brenvale {

// The serial communications component that the window carries. The program
// uses it through five properties: PortOpen, InputLen, CommPort, Settings and
// Output; the rest serves the event loop that drains the output queue.
class MSComm : public SerialOutput {
 public:
  MSComm();
  explicit MSComm(std::unique_ptr<SerialBackend> backend);
  ~MSComm() override;
  MSComm(const MSComm&) = delete;
  MSComm& operator=(const MSComm&) = delete;

  // True exactly while the port is open; asks the port each time.
  bool PortOpen() const;
  // true opens port CommPort with Settings; false writes what is queued and
  // closes it.
  void SetPortOpen(bool open);

  std::int16_t InputLen() const { return inputLen_; }
  void SetInputLen(std::int16_t inputLen);

  std::int16_t CommPort() const { return commPort_; }
  // 1 to 255; refused while the port is open.
  void SetCommPort(std::int16_t port);

  const std::string& Settings() const { return settings_; }
  // "baud,parity,data,stop"; a malformed string is refused. The next open
  // uses it.
  void SetSettings(const std::string& settings);

  // Queues each character as one byte of its ASCII code and returns at once.
  void SetOutput(const std::u16string& text) override;

  // For the forms runtime, when an event handler returns: what it wrote
  // through Output is one command, which goes to the line in one piece and
  // apart from the commands before and after it.
  void EndCommand();

  // For the event loop: whether bytes wait for the line, what to wait on,
  // and the call that hands them over. onPending runs whenever a write leaves
  // bytes waiting.
  // Once a write to the line has failed, the line is left alone until the
  // port is opened again: the failure is told once, and what was queued is
  // not tried again. Nothing is pending then.
  bool LineFailed() const { return lineFailed_; }
  bool HasPendingOutput() const;
  // How long the queue is still held for the board's start after the open:
  // the event loop calls DrainOutput once that time is over.
  std::chrono::milliseconds OutputHeldFor() const;
  std::intptr_t DrainHandle() const;
  void DrainOutput();
  void SetPendingOutputListener(std::function<void()> onPending);

  // For the event loop, when the window closes: closing the port without
  // ever waiting for the line. Each call hands the line what is due, and
  // true comes back once the line has carried all and the port is closed;
  // until then the event loop calls it again about every kClosingLook. A
  // line that takes nothing for too long throws, the port closed, and so
  // does a line that fails. A line that failed before is closed at once.
  bool ContinueClosing();
  // Gives up what the line has not carried and closes the port at once.
  void AbandonOutput() noexcept;

 private:
  // Runs a write of the queue to the line; one that fails marks the line.
  void WriteToLine(const std::function<void()>& write);

  std::unique_ptr<SerialBackend> backend_;
  std::string command_;  // written since the last command ended
  std::function<void()> onPending_;
  bool lineFailed_ = false;
  std::int16_t inputLen_ = 0;
  std::int16_t commPort_ = 1;
  std::string settings_ = "9600,N,8,1";
  LineSettings lineSettings_;
};

}  // namespace brenvale
