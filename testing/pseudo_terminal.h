#pragma once

#include <termios.h>

#include <chrono>
#include <string>
#include <vector>

namespace brenvale::testing {

// Bytes that reached the far end together, and when: the first came at
// first and the last at last, with no pause longer than the one asked for
// between them.
struct Burst {
  std::string bytes;
  std::chrono::steady_clock::time_point first;
  std::chrono::steady_clock::time_point last;
};

// A pseudo-terminal whose slave side plays the serial port and whose master
// side plays the board: it reads what the program sends and shows the line
// settings the program applied.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }
  // The settings of the slave side, as the program left them.
  termios SlaveSettings() const;
  // The slave side's output speed in baud (see OutputSpeed).
  unsigned SlaveSpeed() const;

  // Reads until count bytes have come or the wait runs out.
  std::string Read(std::size_t count,
                   std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
  // Reads whatever arrives until the line has been quiet for the wait.
  std::string ReadUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
  // Reads until count bytes have come or the wait runs out, noting when each
  // piece arrived; pieces less than pause apart make one burst.
  std::vector<Burst> ReadBursts(std::size_t count, std::chrono::milliseconds wait,
                                std::chrono::milliseconds pause);
  // The board goes away: the program's next write fails.
  void CloseMaster();
  // The board stops taking data, as flow control stops a line: the slave
  // side's output is held, and the program's writes take nothing, until it
  // is resumed.
  void StopOutput();
  void ResumeOutput();

 private:
  int master_ = -1;
  int slaveKeeper_ = -1;  // keeps the slave side alive between the program's opens
  std::string slavePath_;
};

}  // namespace brenvale::testing
