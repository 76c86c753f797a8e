// How long a click on "Invia" with "128" holds the window: the whole command
// and its end, as the forms runtime marks it, which hands the bytes to the
// line, through the real serial component onto a pseudo-terminal whose far
// end keeps reading. Each click finds the line quiet and the far end asleep,
// as a user's click does. The yardstick, in the same loop and under the same
// conditions: a bare write of the same three bytes onto another such
// pseudo-terminal, the least that any program must pay. The figures that
// matter are the ratio between the two and the share of the 3.125 ms that
// the three bytes take on a 9600 8N1 line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "duty_cycle_commands.h"
#include "mscomm.h"
#include "open_serial_link.h"
#include "pseudo_terminal.h"
#include "serial_port.h"
#include "system_serial_port.h"

namespace {

using namespace brenvale;
using Clock = std::chrono::steady_clock;

struct Entry : TextSource {
  std::u16string Text() const override { return u"128"; }
};

struct NoMessages : MessageSink {
  void ShowMessage(const std::u16string&) override {}
};

// The far end of a pseudo-terminal, reading whatever comes.
class Board {
 public:
  Board()
      : reader_([this] {
          char sink[4096];
          while (!done_) {
            pollfd watch{pty_.Master(), POLLIN, 0};
            if (::poll(&watch, 1, 10) > 0) {
              (void)!::read(pty_.Master(), sink, sizeof sink);
            }
          }
        }) {}
  ~Board() {
    done_ = true;
    reader_.join();
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  const std::string& Path() const { return pty_.SlavePath(); }

 private:
  testing::PseudoTerminal pty_;
  std::atomic<bool> done_{false};
  std::thread reader_;
};

double SecondsOf(const std::function<void()>& step) {
  const auto start = Clock::now();
  step();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SendDutyCycle128(benchmark::State& state) {
  Board board;
  MSComm component(std::make_unique<PosixSerialPort>([&](int) { return board.Path(); },
                                                     std::chrono::milliseconds::zero()));
  OpenSerialLink(component);
  CommandState shared;
  Entry text1;
  NoMessages messages;
  DutyCycleCommands commands(shared, text1, component, messages);

  Board bare;
  const int line = ::open(bare.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios raw{};
  ::tcgetattr(line, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(line, TCSANOW, &raw);

  double sends = 0;
  double writes = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): Google Benchmark's loop
    const double send = SecondsOf([&] {
      commands.SendDutyCycle();
      component.EndCommand();
    });
    state.SetIterationTime(send);
    sends += send;
    // The pause of the line before the next command, and an idle far end.
    std::this_thread::sleep_for(kEntryGap + std::chrono::milliseconds(10));
    writes += SecondsOf([&] { (void)!::write(line, "128", 3); });
    std::this_thread::sleep_for(kEntryGap + std::chrono::milliseconds(10));
  }
  ::close(line);
  constexpr double kWireSeconds = 3.125e-3;
  state.counters["us_per_send"] =
      benchmark::Counter(sends * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["us_per_bare_write"] =
      benchmark::Counter(writes * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["ratio_to_bare_write"] = sends / writes;
  state.counters["pct_of_wire_time"] =
      benchmark::Counter(sends / kWireSeconds * 100, benchmark::Counter::kAvgIterations);
  component.SetPortOpen(false);
}
BENCHMARK(BM_SendDutyCycle128)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
