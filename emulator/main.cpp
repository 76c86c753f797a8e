// An emulated Arduino Uno on a pseudo-terminal, for trying and testing
// Brenvale without a board:
//   uno-emulator [--sketch ELF | --vuota] [--bootloader HEX] [--sparisce-dopo-pagine N]
//                [--firma XXXXXX] [--rilettura-errata] [-- COMMAND ARG...]
// The sketch runs behind Optiboot as on the real board, in real time; with
// --vuota the board starts with nothing but Optiboot, as it leaves the
// factory, and waits for a sketch to be uploaded (avrdude -c arduino). Each
// open of the port resets the board, as DTR does. The terminal shows what the
// board does: its restarts, the sketches it is given, and every duty the
// sketch sets on pin 9, and when the bootloader begins to write the flash.
// With --sparisce-dopo-pagine the board goes away, as if unplugged, once the
// bootloader has written that many pages; with --firma its bootloader gives
// another chip's signature (1e9406 is the ATmega168's); with
// --rilettura-errata the flash reads back wrong. With a
// command, {} in its arguments becomes the port's path; the emulator runs it
// and ends with it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bootloader_faults.h"
#include "pty_port.h"
#include "uno.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_stop = 0;

// One millisecond of the board's time between looks at the port.
constexpr std::uint64_t kSliceCycles = uno::Uno::kFrequency / 1000;

double Milliseconds(std::uint64_t cycles) {
  return static_cast<double>(cycles) * 1000.0 / uno::Uno::kFrequency;
}

// "50,2": percent with a decimal comma, as the window's users write it.
std::string Percent(unsigned duty) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", duty * 100.0 / 255.0);
  std::string percent = text;
  percent[percent.find('.')] = ',';
  return percent;
}

// Whether the two ends of the line are set to the same speed, within the
// 5 % that a UART's framing tolerates; a speed the program leaves unknown
// is taken as right.
bool SameSpeed(unsigned pc, unsigned board) {
  const unsigned gap = pc > board ? pc - board : board - pc;
  return pc == 0 || gap * 20 <= board;
}

// A byte sent at one speed and read at another comes out as some other
// byte, as it does on a real UART.
char Garbled(char byte) { return static_cast<char>(~static_cast<unsigned char>(byte) ^ 0x5A); }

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
  std::string sketch = UNO_DEFAULT_SKETCH;
  std::string bootloader = UNO_DEFAULT_BOOTLOADER;
  unsigned goneAfterPages = 0;  // 0: it stays
  std::string signature;        // empty: the ATmega328P's own
  bool corruptReads = false;
  std::vector<std::string> command;
};

bool Parse(int argc, char* argv[], Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sketch" && i + 1 < argc) {
      options.sketch = argv[++i];
    } else if (arg == "--vuota") {
      options.sketch.clear();
    } else if (arg == "--bootloader" && i + 1 < argc) {
      options.bootloader = argv[++i];
    } else if (arg == "--sparisce-dopo-pagine" && i + 1 < argc) {
      options.goneAfterPages = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--firma" && i + 1 < argc) {
      options.signature = argv[++i];
    } else if (arg == "--rilettura-errata") {
      options.corruptReads = true;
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
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "uso: %s [--sketch ELF | --vuota] [--bootloader HEX] [--sparisce-dopo-pagine N] "
                 "[--firma XXXXXX] [--rilettura-errata] [-- COMANDO ARG...]\n",
                 argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  ::signal(SIGINT, [](int) { g_stop = 1; });
  ::signal(SIGTERM, [](int) { g_stop = 1; });

  uno::Uno board(options.sketch, options.bootloader);
  uno::PtyPort port;
  std::uint64_t resetAt = 0;
  const char* since = "l'accensione";
  bool sketchRunning = false;
  std::size_t toBootloader = 0;
  bool bootloaderAnswered = false;
  uno::BootloaderFaults faults(options.signature, options.corruptReads);
  bool sameSpeed = true;
  unsigned shownSpeeds[2] = {0, 0};  // the PC's and the board's, last shown unequal
  board.onTransmit = [&](char byte) {
    bootloaderAnswered = bootloaderAnswered || !sketchRunning;
    const char sent = sketchRunning ? byte : faults.Sent(byte);
    port.Write(sameSpeed ? sent : Garbled(sent));
  };
  board.onSketchStart = [&](unsigned pagesWritten) {
    sketchRunning = true;
    if (pagesWritten > 0) {
      std::printf("Sketch caricato dal bootloader: %u pagine di flash scritte\n", pagesWritten);
    }
    std::printf("Sketch avviato %.0f ms dopo %s\n", Milliseconds(board.Cycles() - resetAt), since);
    // Bytes the bootloader answered were meant for it; the others are lost.
    if (toBootloader > 0 && !bootloaderAnswered) {
      std::printf("Persi nel bootloader: %zu byte\n", toBootloader);
    }
    toBootloader = 0;
  };
  board.onPageWritten = [&options](unsigned pages) {
    if (pages == 1) {
      std::printf("Scrittura della flash iniziata\n");
    }
    if (pages == options.goneAfterPages) {
      std::printf("Scheda scollegata dopo %u pagine scritte\n", pages);
      g_stop = 1;
    }
  };
  board.onBlankFlash = [] {
    std::printf("Nessuno sketch nella flash: la scheda attende un caricamento\n");
  };
  board.onPwmSet = [](uno::Uno::Pwm pwm) {
    std::printf("PWM pin 9: %u/255 (%s%%)\n", pwm.duty, Percent(pwm.duty).c_str());
  };
  std::printf("Arduino Uno emulato sulla porta %s\n", port.Path().c_str());

  pid_t child = options.command.empty() ? 0 : Spawn(options.command, port.Path());
  if (child < 0) {
    return 1;
  }
  int status = 0;
  const auto start = Clock::now();
  while (g_stop == 0 && !board.Crashed()) {
    switch (port.Poll()) {
      case uno::PtyPort::Change::kOpened:
        std::printf("Porta aperta: la scheda si riavvia (DTR)\n");
        board.ExternalReset();
        resetAt = board.Cycles();
        since = "il reset";
        sketchRunning = false;
        bootloaderAnswered = false;
        toBootloader = 0;
        faults.Reset();
        break;
      case uno::PtyPort::Change::kClosed:
        std::printf("Porta chiusa\n");
        break;
      case uno::PtyPort::Change::kNone:
        break;
    }
    if (port.IsOpen()) {
      const unsigned pcSpeed = port.Speed();
      const bool same = !board.Receiving() || SameSpeed(pcSpeed, board.Baud());
      if (!same && (sameSpeed || pcSpeed != shownSpeeds[0] || board.Baud() != shownSpeeds[1])) {
        std::printf(
            "Velocità diverse: il PC a %u baud, la scheda a %u: i byte arrivano "
            "storpiati\n",
            pcSpeed, board.Baud());
        shownSpeeds[0] = pcSpeed;
        shownSpeeds[1] = board.Baud();
      }
      sameSpeed = same;
      std::string bytes = port.Read();
      if (!sameSpeed) {
        for (char& byte : bytes) {
          byte = Garbled(byte);
        }
      }
      if (!sketchRunning) {
        toBootloader += bytes.size();
        faults.Received(bytes);
      }
      board.Receive(bytes);
    }
    board.Run(kSliceCycles);

    // The board keeps to its own clock: never ahead of the wall's.
    const auto boardTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(Milliseconds(board.Cycles())));
    std::this_thread::sleep_until(start + boardTime);

    if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
      child = 0;
      g_stop = 1;
    }
  }
  if (board.Crashed()) {
    std::fprintf(stderr, "il microcontrollore emulato si è fermato\n");
    return 1;
  }
  if (child > 0) {
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);
  }
  return options.command.empty() ? 0 : (WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}
