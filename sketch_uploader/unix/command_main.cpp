// brenvale-carica-sketch: puts the dimmer sketch that ships with Brenvale on
// the Arduino Uno through its bootloader, with avrdude; no Arduino IDE or
// toolchain needed.
#include <signal.h>

#include <atomic>
#include <clocale>
#include <string>
#include <vector>

#include "loader_command.h"

namespace {

// Ctrl+C, or the system asking the command to end: avrdude is stopped, and
// the command says so.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

int main(int argc, char* argv[]) {
  struct sigaction stop = {};
  stop.sa_handler = [](int) { g_stop = true; };
  ::sigaction(SIGINT, &stop, nullptr);
  ::sigaction(SIGTERM, &stop, nullptr);
  // The system's reasons (strerror) in the user's language; numbers stay as
  // the program writes them.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  return brenvale::upload::RunLoaderCommand(std::vector<std::string>(argv + 1, argv + argc),
                                            &g_stop);
}
