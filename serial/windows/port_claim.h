#pragma once

// The claim that a program holding a serial port keeps on it: a named
// kernel object per port, "Local\Brenvale.porta.COM4", that holds the
// holder's name ("Brenvale (PID 42)"). Brenvale keeps one on COM4 while it
// runs; the sketch loader takes one for each upload, and finds either
// without opening the port, which would reset the board, and without
// user32. The system drops it with the holder's last handle.
#include <string>

#include "windows_api.h"

namespace brenvale {

// "Local\Brenvale.porta.COM4" for com4 or COM4.
std::wstring PortClaimName(std::wstring port);

// The claim's handle, with the holder's name (UTF-8) in it; nullptr when
// another program has the claim, whose name then goes to holder.
HANDLE ClaimPort(const std::wstring& port, const std::string& name, std::string* holder);

// The name in the port's claim, "" when nobody has one.
std::string PortClaimHolder(const std::wstring& port);

}  // namespace brenvale
