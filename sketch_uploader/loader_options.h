#pragma once

#include <string>
#include <vector>

#include "system_ports.h"

namespace brenvale::upload {

// What the user may ask of the loader on its command line.
struct LoaderOptions {
  std::string port;  // empty: the loader finds the board
  unsigned baud = 115200;
  unsigned attempts = kDefaultAttempts;
  bool baudChosen = false;  // --baud was given: that speed only
};

struct CommandLine {
  enum class Asked { kUpload, kHelp, kMistake };
  Asked asked = Asked::kUpload;
  LoaderOptions options;
  std::string mistake;  // for kMistake: what is wrong, in Italian, without the usage
};

// The arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// "uso: brenvale-carica-sketch [--porta ...] ...", and a line on what it does.
std::string Usage();

}  // namespace brenvale::upload
