// An emulated Arduino Uno on a pseudo-terminal, for trying and testing
// Brenvale without a board:
//   uno-emulator [--sketch ELF | --vuota] [--bootloader HEX] [--sparisce-dopo-pagine N]
//                [--firma XXXXXX] [--rilettura-errata] [--tempi] [-- COMMAND ARG...]
// The sketch runs behind Optiboot as on the real board, in real time; with
// --vuota the board starts with nothing but Optiboot, as it leaves the
// factory, and waits for a sketch to be uploaded (avrdude -c arduino). Each
// open of the port resets the board, as DTR does. The terminal shows what the
// board does: its restarts, the sketches it is given, and every duty the
// sketch sets on pin 9, and when the bootloader begins to write the flash.
// With --sparisce-dopo-pagine the board goes away, as if unplugged, once the
// bootloader has written that many pages; with --firma its bootloader gives
// another chip's signature (1e9406 is the ATmega168's); with
// --rilettura-errata the flash reads back wrong. With --tempi each line
// starts with the board's own time, in cycles of its clock (see
// BoardSession), for tests. With a command, {} in its arguments becomes the
// port's path; the emulator runs it and ends with it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "board_session.h"

namespace {

volatile sig_atomic_t g_stop = 0;

pid_t Spawn(std::vector<std::string> args, const std::string& port) {
  std::vector<char*> argv;
  for (std::string& arg : args) {
    for (std::size_t at = arg.find("{}"); at != std::string::npos; at = arg.find("{}", at)) {
      arg.replace(at, 2, port);
    }
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  pid_t child = -1;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    return -1;
  }
  return child;
}

struct Options {
  uno::BoardSession::Settings board;
  std::vector<std::string> command;
};

bool Parse(int argc, char* argv[], Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sketch" && i + 1 < argc) {
      options.board.sketch = argv[++i];
    } else if (arg == "--vuota") {
      options.board.sketch.clear();
    } else if (arg == "--bootloader" && i + 1 < argc) {
      options.board.bootloader = argv[++i];
    } else if (arg == "--sparisce-dopo-pagine" && i + 1 < argc) {
      options.board.goneAfterPages = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--firma" && i + 1 < argc) {
      options.board.signature = argv[++i];
    } else if (arg == "--rilettura-errata") {
      options.board.corruptReads = true;
    } else if (arg == "--tempi") {
      options.board.stamped = true;
    } else if (arg == "--") {
      options.command.assign(argv + i + 1, argv + argc);
      return !options.command.empty();
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  Options options;
  options.board.sketch = UNO_DEFAULT_SKETCH;
  options.board.bootloader = UNO_DEFAULT_BOOTLOADER;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "uso: %s [--sketch ELF | --vuota] [--bootloader HEX] [--sparisce-dopo-pagine N] "
                 "[--firma XXXXXX] [--rilettura-errata] [--tempi] [-- COMANDO ARG...]\n",
                 argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  ::signal(SIGINT, [](int) { g_stop = 1; });
  ::signal(SIGTERM, [](int) { g_stop = 1; });

  uno::BoardSession session(options.board);
  session.Say("Arduino Uno emulato sulla porta %s\n", session.PortPath().c_str());
  pid_t child = options.command.empty() ? 0 : Spawn(options.command, session.PortPath());
  if (child < 0) {
    return 1;
  }
  int status = 0;
  while (g_stop == 0 && !session.Crashed() && !session.Unplugged()) {
    session.Step();
    std::this_thread::sleep_until(session.BoardNow());
    if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
      child = 0;
      g_stop = 1;
    }
  }
  if (session.Crashed()) {
    std::fprintf(stderr, "il microcontrollore emulato si è fermato\n");
    return 1;
  }
  if (child > 0) {
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);
  }
  return options.command.empty() ? 0 : (WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}
