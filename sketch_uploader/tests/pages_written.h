#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

#include "emulator_process.h"

namespace brenvale::testing {

// The pages that the emulated board's bootloader says it wrote, from the
// board's line `from` on to the start of the sketch that follows; 0 where
// it says none.
inline unsigned PagesWritten(uno::testing::EmulatorProcess& board, std::size_t from) {
  const std::string said = "Sketch caricato dal bootloader: ";
  board.WaitFor("Sketch avviato", std::chrono::seconds(5));
  for (std::size_t i = from; i < board.seen.size(); ++i) {
    if (board.seen[i].starts_with(said)) {
      return static_cast<unsigned>(std::strtoul(board.seen[i].c_str() + said.size(), nullptr, 10));
    }
  }
  return 0;
}

}  // namespace brenvale::testing
