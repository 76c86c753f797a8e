#pragma once

// Whether a program runs with a given command line (its arguments, each
// ended by a NUL, as /proc/PID/cmdline holds them), and a wait for one that
// was killed to be gone: a killed program ends a moment later, and a busy
// machine may take that moment.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace brenvale::testing {

inline bool Running(const std::string& commandLine) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream file(entry.path() / "cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (line == commandLine) {
      return true;
    }
  }
  return false;
}

// True once no such program runs, false if one still does after the bound.
inline bool GoneWithin(const std::string& commandLine, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (Running(commandLine)) {
    if (std::chrono::steady_clock::now() >= until) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace brenvale::testing
