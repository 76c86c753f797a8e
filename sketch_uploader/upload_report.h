#pragma once

#include <string>

#include "port_advice.h"

namespace brenvale::upload {

// How an avrdude run that failed ended.
struct AvrdudeEnd {
  std::string output;  // all that it said
  int exitStatus = -1;
  bool stopped = false;                // ended by the loader at its deadline
  bool stoppedBeforeTheBoard = false;  // ... before the board ever answered
  bool boardAnswered = false;          // the bootloader answered avrdude
  bool writeCutShort = false;          // avrdude began writing the flash and did not finish
  unsigned alsoTriedBaud = 0;          // a speed tried before, in vain; 0 for none
};

// Whether the board never answered at all, at that speed, so that another
// speed may be worth a try (not a port that is busy, forbidden or gone).
bool BoardNeverAnswered(const AvrdudeEnd& end);

// What a write cut short leaves on the board, as a sentence for a report's
// details; "" for a write that was not begun, or was ended.
std::string PartOfASketch(bool writeCutShort);

// The Italian report of an avrdude run that failed on the port at that
// speed: what happened, what to try (on a terminal, the command line that
// may do better too), and in the details avrdude's own words.
PortReport AvrdudeFailureReport(const AvrdudeEnd& end, const std::string& port, unsigned baud);

}  // namespace brenvale::upload
