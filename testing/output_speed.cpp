#include "output_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <system_error>

namespace brenvale::testing {

// The kernel keeps c_ospeed as a number for both ways of setting the speed.
unsigned OutputSpeed(int terminal) {
  termios2 settings{};
  if (::ioctl(terminal, TCGETS2, &settings) != 0) {
    throw std::system_error(errno, std::system_category(), "TCGETS2");
  }
  return settings.c_ospeed;
}

}  // namespace brenvale::testing
