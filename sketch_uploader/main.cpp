// brenvale-carica-sketch: puts the dimmer sketch that ships with Brenvale on
// the Arduino Uno through its bootloader, with avrdude, so that the board
// obeys the program; no Arduino IDE or toolchain needed.
//   brenvale-carica-sketch [--porta PATH] [--baud N] [--tentativi N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "avrdude_run.h"
#include "board_search.h"
#include "upload_failure.h"
#include "upload_progress.h"
#include "upload_report.h"

namespace {

namespace fs = std::filesystem;
using namespace brenvale::upload;

constexpr const char* kUsage =
    "uso: brenvale-carica-sketch [--porta PERCORSO] [--baud N] [--tentativi N]\n"
    "Carica lo sketch dimmer di Brenvale sulla scheda Arduino Uno (vedi man "
    "brenvale-carica-sketch).\n";

struct Options {
  std::string port;
  unsigned baud = 115200;
  unsigned attempts = 3;
};

bool ParseNumber(const char* text, unsigned low, unsigned high, unsigned& value) {
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || text[0] == '-' || parsed < low || parsed > high) {
    return false;
  }
  value = static_cast<unsigned>(parsed);
  return true;
}

// 0 to go on, else the exit status.
int Parse(int argc, char* argv[], Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--aiuto" || arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return -1;
    }
    if (arg == "--porta" && hasValue) {
      options.port = argv[++i];
    } else if ((arg == "--baud" && hasValue &&
                ParseNumber(argv[i + 1], 300, 2000000, options.baud)) ||
               (arg == "--tentativi" && hasValue &&
                ParseNumber(argv[i + 1], 1, 10, options.attempts))) {
      ++i;
    } else {
      std::fprintf(stderr, "brenvale-carica-sketch: opzione non valida: %s\n%s", arg.c_str(),
                   kUsage);
      return 2;
    }
  }
  return 0;
}

// The sketch ships in share/brenvale beside the bin directory of this tool.
fs::path SketchHex() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return self.parent_path().parent_path() / "share/brenvale/dimmer.hex";
}

std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string decimal = text;
  decimal[decimal.find('.')] = ',';
  return decimal;
}

int Upload(const Options& options) {
  const fs::path hex = SketchHex();
  if (!fs::is_regular_file(hex)) {
    throw UploadFailure("Impossibile trovare lo sketch da caricare (" + hex.string() +
                        "): reinstalla il pacchetto brenvale.");
  }
  const BoardPort board = FindBoard(options.port);
  CheckPortIsFree(board.path);

  const std::string where =
      board.foundAs.empty() ? board.path : board.path + " (" + board.foundAs + ")";
  std::printf("Carico lo sketch dimmer sulla scheda su %s, a %u baud...\n", where.c_str(),
              options.baud);
  std::fflush(stdout);
  UploadProgress progress(stdout, ::isatty(STDOUT_FILENO) == 1);
  const auto start = std::chrono::steady_clock::now();
  const AvrdudeRun run =
      RunAvrdude({"-c", "arduino", "-p", "atmega328p", "-b", std::to_string(options.baud), "-P",
                  board.path, "-x", "attempts=" + std::to_string(options.attempts), "-D", "-U",
                  "flash:w:" + hex.string() + ":i"},
                 [&progress](std::string_view output) { progress.Feed(output); });
  if (run.notInstalled) {
    throw UploadFailure(AvrdudeMissingReport());
  }
  if (run.exitStatus != 0) {
    throw UploadFailure(AvrdudeFailureReport(run.output, run.exitStatus, board.path, options.baud));
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf(
      "Fatto in %s s: lo sketch dimmer è sulla scheda, verificato. Ora la scheda obbedisce "
      "a Brenvale.\n",
      Decimal(took.count()).c_str());
  if (board.foundAs != "COM4" && !board.foundAs.empty()) {
    std::printf(
        "Brenvale usa COM4: con il pacchetto brenvale installato un Arduino Uno diventa "
        "/dev/COM4 da solo; per un'altra scheda vedi la guida, capitolo 4.\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  Options options;
  if (const int status = Parse(argc, argv, options); status != 0) {
    return status < 0 ? 0 : status;
  }
  try {
    return Upload(options);
  } catch (const UploadFailure& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Errore inatteso: %s\n", error.what());
    return 1;
  }
}
