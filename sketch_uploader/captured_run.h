#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Runs a program to its end, without a shell, and keeps what it says:
// avrdude for the loader, the loader itself for its tests. Each system
// starts programs its own way: unix/captured_run.cpp, windows/captured_run.cpp.
namespace brenvale::upload {

using Clock = std::chrono::steady_clock;

struct RunRequest {
  // All UTF-8. argv[0] is looked up on PATH, unless program is the path of
  // the program.
  std::vector<std::string> argv;
  std::string program;
  // Where it runs; empty for this program's own folder.
  std::string workingDirectory;
  // "NAME=value" entries ahead of this program's environment.
  std::vector<std::string> extraEnv;
  // Whether it runs contained: with whatever it starts, in a process group
  // (a job object on Windows) that ends when this program ends, and that is
  // ended once the program itself has ended or has been stopped, so that
  // nothing it left behind holds the run.
  bool contained = false;
  // What it reads on its stdin, which then ends; empty for an empty stdin.
  // Given as the program takes it, while its output is read, so that
  // neither waits for the other; the rest is dropped once the program has
  // closed its stdin or has ended.
  std::string input;
};

struct CapturedRun {
  bool started = false;
  bool notFound = false;   // not started: there is no such program
  std::string startError;  // not started: the system's reason
  bool stopped = false;    // ended by this program at the deadline
  int exitStatus = -1;     // 128 + the signal when a signal ended it
  std::string output;      // what it wrote on stdout and stderr, in order, as UTF-8
};

// Asked again while the program runs, so that it may move; Clock::time_point::max()
// for none. A deadline that has passed ends the program at once.
using Deadline = std::function<Clock::time_point()>;

// Runs the program with the request's input, to its end or to the deadline; each
// piece of its output goes to onOutput as it comes. The wait for its end
// once stopped is bounded too. Should onOutput throw, the program is ended
// and waited for before the exception goes on.
CapturedRun RunCaptured(const RunRequest& request,
                        const std::function<void(std::string_view)>& onOutput = {},
                        const Deadline& deadline = {});

}  // namespace brenvale::upload
