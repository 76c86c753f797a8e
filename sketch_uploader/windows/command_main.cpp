// brenvale-carica-sketch.exe: puts the dimmer sketch that ships with Brenvale
// on the Arduino Uno through its bootloader, with the avrdude.exe beside it;
// no Arduino IDE needed.
#include <atomic>
#include <string>
#include <vector>

#include "loader_command.h"
#include "system_message.h"
#include "windows_api.h"

namespace {

// Ctrl+C in the console: avrdude, which shares it, is stopped, and the
// command says so.
std::atomic<bool> g_stop{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    g_stop = true;
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 1; i < argc; ++i) {
    args.push_back(brenvale::Utf8FromWide(argv[i]));
  }
  return brenvale::upload::RunLoaderCommand(args, &g_stop);
}
