#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "board_search.h"

namespace brenvale::upload {

// The ports that the loader's window offers, as its list shows them.
struct PortChoice {
  std::vector<BoardPort> ports;
  std::vector<std::string> shown;  // "COM4", "COM3 (Arduino Uno)", "/dev/ttyUSB0"
  // ports.size() for none: no port looks like a board, and the user has
  // chosen none.
  std::size_t chosen = 0;
  bool Chosen() const { return chosen < ports.size(); }
};

// The serial ports that the system lists, and COM4 first where it exists
// and the listing does not give it by that name (/dev/COM4). The port named
// `preferred` is chosen when it is still there; else COM4, where Brenvale
// looks; else the first that looks like an Arduino; else none.
PortChoice ListPortChoice(const std::string& preferred);

// Whether the port looks like a board's: COM4, where Brenvale looks for
// it, or one whose USB ids are an Arduino's.
bool LooksLikeABoard(const BoardPort& port);

}  // namespace brenvale::upload
