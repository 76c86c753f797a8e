#pragma once

#include <string>

namespace brenvale::testing {

// Points a COM port of the Wine prefix (WINEPREFIX, as scripts/with-wine
// sets it) at the device, or at nothing: in the registry, which outlives
// Wine's own mapping of ports, and as the link that Wine opens.
void MapWinePort(int number, const std::string& device);

}  // namespace brenvale::testing
