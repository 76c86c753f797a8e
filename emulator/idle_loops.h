#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct avr_t;
struct avr_timer_t;

namespace uno {

// The loops that the microcontroller goes round with nothing changing: a
// sketch waiting for the next byte or its timer's next tick, the bootloader
// polling the UART. Once a round has brought the whole machine back as the
// round before left it (registers, memory, pending interrupts, timers) and
// has read no timer's count, every round until the next timer falls due
// would be the same: those are skipped at once, the cycle count moved on as
// if they had run. A timer that only raises flags already raised, with no
// interrupt, goes on ticking through them: simavr has timers 1 and 2 tick
// every 64 cycles in the PWM mode that Arduino's start-up gives them. The
// code sees no difference; the emulator needs a small part of a core
// instead of half of one, and keeps its time on a busy machine.
class IdleLoops {
 public:
  explicit IdleLoops(avr_t* avr);

  // After each instruction: if the core has just come round such a loop,
  // skips the rounds that end before the next timer and before limit (both
  // on the core's cycle count). Returns the cycles skipped.
  std::uint64_t Skip(std::uint64_t limit);
  // Something came from outside (a reset, bytes on the line): no round
  // before it counts.
  void Forget();

 private:
  struct Timer {
    std::uint64_t when;
    std::uint64_t (*callback)(avr_t*, std::uint64_t, void*);
    void* param;
    bool operator==(const Timer&) const = default;
  };
  void Anchor();
  bool AsAtTheAnchor() const;
  // The cycle timers that are due, but those of quiet timers.
  std::vector<Timer> Timers() const;
  bool Quiet(const avr_timer_t* timer) const;
  // Moves a quiet timer's ticks on past the cycles skipped, as they came.
  void Tick(avr_timer_t* timer);
  static std::uint8_t OnCountRead(avr_t* avr, std::uint16_t address, void* self);

  avr_t* avr_;
  // The instruction a round is watched from, and the machine as it was then.
  std::uint32_t anchorPc_ = 0xFFFFFFFF;
  std::uint64_t anchorCycle_ = 0;
  unsigned misses_ = 0;
  std::vector<std::uint8_t> data_;
  std::array<std::uint8_t, 8> sreg_{};
  int interrupts_ = 0;
  std::vector<Timer> timers_;
  bool countRead_ = false;  // a timer's count, which moves with the cycles, was read
  // The timers' own reads of their counts, which these wrap.
  struct CountRead {
    std::uint16_t address;
    std::uint8_t (*read)(avr_t*, std::uint16_t, void*);
    void* param;
  };
  std::vector<CountRead> countReads_;
  std::vector<avr_timer_t*> timerModules_;
};

}  // namespace uno
