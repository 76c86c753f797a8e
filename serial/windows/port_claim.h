#pragma once

// The claim that a program holding a serial port keeps on it: a named
// kernel object per port, "Local\Brenvale.porta.COM4", that holds the
// holder's name ("Brenvale (PID 42)"). Brenvale keeps one on COM4 while it
// has the port open; the sketch loader takes one for each upload, and
// finds either without opening the port, which would reset the board, and
// without user32. The system drops it with the holder's last handle. A
// claim that cannot be made or read, as when an object of another kind has
// its name, counts as held, by whoever made the name.
#include <string>

#include "windows_api.h"

namespace brenvale {

// "Local\Brenvale.porta.COM4" for port 4.
std::wstring PortClaimName(unsigned port);

struct PortClaim {
  HANDLE handle = nullptr;  // the claim, this program's until closed; nullptr if not made
  std::string holder;       // UTF-8; who has it, where this program does not
};

// Makes the port's claim with this program's name in it (UTF-8).
PortClaim ClaimPort(unsigned port, const std::string& name);

// Who has the port's claim, "" when nobody has.
std::string PortClaimHolder(unsigned port);

}  // namespace brenvale
