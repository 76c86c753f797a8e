// brenvale-carica-sketch: puts the dimmer sketch that ships with Brenvale on
// the Arduino Uno through its bootloader, with avrdude; no Arduino IDE or
// toolchain needed.
#include <clocale>
#include <string>
#include <vector>

#include "loader_command.h"

int main(int argc, char* argv[]) {
  // The system's reasons (strerror) in the user's language; numbers stay as
  // the program writes them.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  return brenvale::upload::RunLoaderCommand(std::vector<std::string>(argv + 1, argv + argc));
}
