#pragma once

#include <string>

namespace brenvale::testing {

// Points a COM port of the Wine prefix (WINEPREFIX, as scripts/with-wine
// sets it) at the device, or at nothing: in the registry, which outlives
// Wine's own mapping of ports, and as the link that Wine opens.
void MapWinePort(int number, const std::string& device);

// The same, then the Wine server and its services started anew, for a
// program that asks Windows which ports there are (QueryDosDevice) rather
// than opening one: Wine's mount manager learns the ports when it starts.
// Wine 8 never forgets a port it has once seen while it runs, and Wine 10
// does not follow the registry while it runs at all.
void MapWinePortAndRestart(int number, const std::string& device);

}  // namespace brenvale::testing
