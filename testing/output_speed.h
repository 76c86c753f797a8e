#pragma once

namespace brenvale::testing {

// A terminal's output speed in baud, however it was set: with a constant such
// as B9600, or as a number with BOTHER through termios2, as Wine 10 does. Kept
// apart because the kernel's <asm/termbits.h>, which it needs, and glibc's
// <termios.h> cannot be included together.
unsigned OutputSpeed(int terminal);

}  // namespace brenvale::testing
