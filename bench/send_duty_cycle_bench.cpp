// How long a send of "128" holds the window: the whole command, through the
// real serial component onto a pseudo-terminal whose far end keeps reading.
// The figure that matters is its share of the 3.125 ms that the three bytes
// take on a 9600 8N1 line.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "duty_cycle_commands.h"
#include "mscomm.h"
#include "open_serial_link.h"
#include "pseudo_terminal.h"
#include "serial_port.h"

namespace {

using namespace brenvale;

struct Entry : TextSource {
  std::u16string Text() const override { return u"128"; }
};

struct NoMessages : MessageSink {
  void ShowMessage(const std::u16string&) override {}
};

void BM_SendDutyCycle128(benchmark::State& state) {
  testing::PseudoTerminal board;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char sink[4096];
    while (!done) {
      pollfd watch{board.Master(), POLLIN, 0};
      if (::poll(&watch, 1, 10) > 0) {
        (void)!::read(board.Master(), sink, sizeof sink);
      }
    }
  });

  MSComm component(std::make_unique<PosixSerialPort>([&](int) { return board.SlavePath(); },
                                                     std::chrono::milliseconds::zero()));
  OpenSerialLink(component);
  CommandState shared;
  Entry text1;
  NoMessages messages;
  DutyCycleCommands commands(shared, text1, component, messages);

  double seconds = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): Google Benchmark's loop
    const auto start = std::chrono::steady_clock::now();
    commands.SendDutyCycle();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (component.HasPendingOutput()) {
      component.DrainOutput();
    }
  }
  constexpr double kWireSeconds = 3.125e-3;
  state.counters["us_per_send"] =
      benchmark::Counter(seconds * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["pct_of_wire_time"] =
      benchmark::Counter(seconds / kWireSeconds * 100, benchmark::Counter::kAvgIterations);

  component.SetPortOpen(false);
  done = true;
  reader.join();
}
// At least 0.2 s of sends. Set here: Debian 12's Google Benchmark takes the
// command line's --benchmark_min_time only as "0.2", Debian 13's wants "0.2s".
BENCHMARK(BM_SendDutyCycle128)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

}  // namespace

BENCHMARK_MAIN();
