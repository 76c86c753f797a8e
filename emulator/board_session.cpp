#include "board_session.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace uno {
namespace {

// One millisecond of the board's time between looks at what came.
constexpr std::uint64_t kSliceCycles = Uno::kFrequency / 1000;
// A stamp of its own every 10 ms, when stamped.
constexpr std::uint64_t kStampCycles = Uno::kFrequency / 100;

double Milliseconds(std::uint64_t cycles) {
  return static_cast<double>(cycles) * 1000.0 / Uno::kFrequency;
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

}  // namespace

BoardSession::BoardSession(const Settings& settings)
    : settings_(settings),
      board_(settings.sketch, settings.bootloader),
      faults_(settings.signature, settings.corruptReads) {
  board_.onTransmit = [this](char byte) { Transmitted(byte); };
  board_.onSketchStart = [this](unsigned pagesWritten) { SketchStarted(pagesWritten); };
  board_.onPageWritten = [this](unsigned pages) {
    if (pages == 1) {
      Say("Scrittura della flash iniziata\n");
    }
    if (pages == settings_.goneAfterPages) {
      Say("Scheda scollegata dopo %u pagine scritte\n", pages);
      unplugged_ = true;
    }
  };
  board_.onBlankFlash = [this] {
    Say("Nessuno sketch nella flash: la scheda attende un caricamento\n");
  };
  board_.onPwmSet = [this](Uno::Pwm pwm) {
    Say("PWM pin 9: %u/255 (%s%%)\n", pwm.duty, Percent(pwm.duty).c_str());
  };
}

void BoardSession::Say(const char* format, ...) {
  if (settings_.stamped) {
    std::printf("@%" PRIu64 " ", board_.Cycles());
  }
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

// What came is given to the board at the moment it came: the board runs on
// to it first, where its emulation has fallen behind the wall's clock.
void BoardSession::Step() {
  for (const PortWatch::Event& event : watch_.Take()) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(event.at - start_);
    RunTo(static_cast<std::uint64_t>(std::max<std::int64_t>(since.count(), 0)) *
          (Uno::kFrequency / 1'000'000) / 1000);
    Apply(event);
  }
  pcSpeed_ = open_ ? port_.Speed() : 0;
  RunTo(board_.Cycles() + kSliceCycles);
}

BoardSession::Clock::time_point BoardSession::BoardNow() const {
  return start_ + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double, std::milli>(Milliseconds(board_.Cycles())));
}

// The board runs on to the moment, with a stamp every 10 ms of its time.
void BoardSession::RunTo(std::uint64_t cycle) {
  while (board_.Cycles() < cycle && !board_.Crashed()) {
    if (settings_.stamped && board_.Cycles() >= nextStamp_) {
      std::printf("@%" PRIu64 "\n", board_.Cycles());
      nextStamp_ = board_.Cycles() + kStampCycles;
    }
    const std::uint64_t until = settings_.stamped ? std::min(cycle, nextStamp_) : cycle;
    board_.Run(until - board_.Cycles());
  }
}

void BoardSession::Apply(const PortWatch::Event& event) {
  switch (event.kind) {
    case PortWatch::Event::Kind::kOpened:
      Opened();
      break;
    case PortWatch::Event::Kind::kClosed:
      open_ = false;
      Say("Porta chiusa\n");
      break;
    case PortWatch::Event::Kind::kBytes:
      Received(event.bytes, event.speed);
      break;
  }
}

void BoardSession::Opened() {
  open_ = true;
  Say("Porta aperta: la scheda si riavvia (DTR)\n");
  board_.ExternalReset();
  resetAt_ = board_.Cycles();
  since_ = "il reset";
  sketchRunning_ = false;
  bootloaderAnswered_ = false;
  toBootloader_ = 0;
  faults_.Reset();
}

void BoardSession::Received(std::string bytes, unsigned pcSpeed) {
  if (settings_.stamped) {
    Say("Dal PC: %zu byte\n", bytes.size());
  }
  if (Garbling(pcSpeed)) {
    for (char& byte : bytes) {
      byte = Garbled(byte);
    }
  }
  if (!sketchRunning_) {
    toBootloader_ += bytes.size();
    faults_.Received(bytes);
  }
  board_.Receive(bytes);
}

void BoardSession::Transmitted(char byte) {
  bootloaderAnswered_ = bootloaderAnswered_ || !sketchRunning_;
  const char sent = sketchRunning_ ? byte : faults_.Sent(byte);
  if (!open_) {
    return;  // nobody reads it
  }
  port_.Write(Garbling(pcSpeed_) ? Garbled(sent) : sent);
  if (settings_.stamped) {
    Say("Al PC: 1 byte\n");
  }
}

// Whether a byte that crosses the line now comes out garbled. The two speeds
// are shown once they differ as a byte crosses, not while no byte does: a
// program opens the port at its speed while the bootloader listens at its own.
bool BoardSession::Garbling(unsigned pcSpeed) {
  const bool garbling = board_.Receiving() && !SameSpeed(pcSpeed, board_.Baud());
  if (garbling && (!garbled_ || pcSpeed != shownSpeeds_[0] || board_.Baud() != shownSpeeds_[1])) {
    Say("Velocità diverse: il PC a %u baud, la scheda a %u: i byte arrivano storpiati\n", pcSpeed,
        board_.Baud());
    shownSpeeds_[0] = pcSpeed;
    shownSpeeds_[1] = board_.Baud();
  }
  garbled_ = garbling;
  return garbling;
}

void BoardSession::SketchStarted(unsigned pagesWritten) {
  sketchRunning_ = true;
  if (pagesWritten > 0) {
    Say("Sketch caricato dal bootloader: %u pagine di flash scritte\n", pagesWritten);
  }
  Say("Sketch avviato %.0f ms dopo %s\n", Milliseconds(board_.Cycles() - resetAt_), since_);
  // Bytes the bootloader answered were meant for it; the others are lost.
  if (toBootloader_ > 0 && !bootloaderAnswered_) {
    Say("Persi nel bootloader: %zu byte\n", toBootloader_);
  }
  toBootloader_ = 0;
}

}  // namespace uno
