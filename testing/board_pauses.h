#pragma once

#include <chrono>

namespace brenvale::testing {

// What the board needs between two entries, as fixed numbers apart from the
// program's own pause, so that a change to it shows: the sketch ends an entry
// once the line has been quiet for 20 ms, and the program keeps 30 ms more
// for the latency of USB serial adapters and of the board.
inline constexpr std::chrono::milliseconds kSketchPause{20};
inline constexpr std::chrono::milliseconds kPauseMargin{30};
inline constexpr std::chrono::milliseconds kPauseTheBoardNeeds = kSketchPause + kPauseMargin;

// A pseudo-terminal passes bytes on from a kernel work queue, at times a few
// milliseconds late: a pause seen at its far end may be that much shorter
// than the one the line kept.
inline constexpr std::chrono::milliseconds kDeliveryJitter{10};

}  // namespace brenvale::testing
