// Runs a program with COM4 on a pseudo-terminal and prints, a line per burst,
// the bytes that reach the far end, as the board would receive them.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pseudo_terminal.h"

namespace {

void PrintBurst(const std::string& bytes) {
  std::string hex;
  std::string text;
  for (const char c : bytes) {
    char code[4];
    std::snprintf(code, sizeof code, "%02X ", static_cast<unsigned char>(c));
    hex += code;
    text += std::isprint(static_cast<unsigned char>(c)) != 0 ? c : '.';
  }
  std::printf("COM4 <- %zu byte: %s \"%s\"\n", bytes.size(), hex.c_str(), text.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s PROGRAMMA [ARGOMENTI...]\n", argv[0]);
    return 2;
  }
  brenvale::testing::PseudoTerminal board;
  std::vector<std::string> args{BRENVALE_WITH_COM4, board.SlavePath()};
  args.insert(args.end(), argv + 1, argv + argc);
  std::vector<char*> childArgv;
  childArgv.reserve(args.size() + 1);
  for (auto& a : args) {
    childArgv.push_back(a.data());
  }
  childArgv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, childArgv[0], nullptr, nullptr, childArgv.data(), environ) != 0) {
    std::perror("posix_spawn");
    return 1;
  }
  std::printf("COM4 simulata su %s: ogni riga mostra i byte che arrivano alla scheda.\n",
              board.SlavePath().c_str());
  std::fflush(stdout);

  int status = 0;
  for (;;) {
    const std::string burst = board.ReadUntilQuiet(std::chrono::milliseconds(50));
    if (!burst.empty()) {
      PrintBurst(burst);
    }
    if (::waitpid(child, &status, WNOHANG) == child) {
      const std::string rest = board.ReadUntilQuiet(std::chrono::milliseconds(50));
      if (!rest.empty()) {
        PrintBurst(rest);
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
  }
}
