#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "bootloader_faults.h"
#include "port_watch.h"
#include "pty_port.h"
#include "uno.h"

namespace uno {

// The emulated Uno on its port, as its terminal shows it: gives the board
// each open, close and piece of bytes that the port's watcher noted, at that
// moment of the board's own clock, sends up the line what the board
// transmits, and prints what the board does. Stamped, each line printed
// starts with the board's cycle count ("@16000000 " one second after
// power-on), the bytes that cross the line are counted in lines of their
// own, and a bare stamp comes every 10 ms of the board's time: for tests
// that judge the board in its own time, whatever the machine's load.
class BoardSession {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    std::string sketch;  // empty: a board with nothing but its bootloader
    std::string bootloader;
    unsigned goneAfterPages = 0;  // 0: it stays
    std::string signature;        // empty: the ATmega328P's own
    bool corruptReads = false;
    bool stamped = false;
  };

  explicit BoardSession(const Settings& settings);

  const std::string& PortPath() const { return port_.Path(); }
  // Prints a line of the board's terminal.
  void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Gives the board what came on the port and runs it a millisecond on.
  void Step();
  // The wall's moment that the board's time has reached: the board keeps to
  // its own clock, never ahead of the wall's.
  Clock::time_point BoardNow() const;
  bool Crashed() const { return board_.Crashed(); }
  // Unplugged, as the settings asked, once its bootloader wrote the pages.
  bool Unplugged() const { return unplugged_; }

 private:
  void Apply(const PortWatch::Event& event);
  void Opened();
  void Received(std::string bytes, unsigned pcSpeed);
  void Transmitted(char byte);
  void SketchStarted(unsigned pagesWritten);
  bool Garbling(unsigned pcSpeed);
  void RunTo(std::uint64_t cycle);

  Settings settings_;
  Uno board_;
  PtyPort port_;
  BootloaderFaults faults_;
  Clock::time_point start_ = Clock::now();
  std::uint64_t nextStamp_ = 0;
  bool open_ = false;  // as the board has come to see its port
  std::uint64_t resetAt_ = 0;
  const char* since_ = "l'accensione";
  bool sketchRunning_ = false;
  std::size_t toBootloader_ = 0;
  bool bootloaderAnswered_ = false;
  unsigned pcSpeed_ = 0;              // the program's speed, as last looked at
  bool garbled_ = false;              // the last byte across the line
  unsigned shownSpeeds_[2] = {0, 0};  // the PC's and the board's, last shown unequal
  bool unplugged_ = false;
  // Last: its thread reads the port, and ends before the port is closed.
  PortWatch watch_{port_};
};

}  // namespace uno
