// brenvale-carica-sketch.exe: puts the dimmer sketch that ships with Brenvale
// on the Arduino Uno through its bootloader, with the avrdude.exe beside it;
// no Arduino IDE needed.
#include <string>
#include <vector>

#include "loader_command.h"
#include "system_message.h"

int wmain(int argc, wchar_t* argv[]) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 1; i < argc; ++i) {
    args.push_back(brenvale::Utf8FromWide(argv[i]));
  }
  return brenvale::upload::RunLoaderCommand(args);
}
