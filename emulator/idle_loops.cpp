#include "idle_loops.h"

#include <simavr/avr_timer.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_interrupts.h>

#include <algorithm>
#include <cstring>

namespace uno {
namespace {

// The ATmega328P's timer counts, which simavr works out from the cycle
// count when they are read: TCNT0, TCNT1L, TCNT1H, TCNT2.
constexpr std::uint16_t kTimerCounts[] = {0x46, 0x84, 0x85, 0xB2};
// A loop's round is shorter than this; an instruction not met again within
// it is no loop's, and rounds that keep changing are watched from elsewhere.
constexpr std::uint64_t kLongestRound = 4096;
constexpr unsigned kMissesBeforeMoving = 8;

}  // namespace

IdleLoops::IdleLoops(avr_t* avr) : avr_(avr) {
  for (avr_io_t* io = avr_->io_port; io != nullptr; io = io->next) {
    if (std::strcmp(io->kind, "timer") == 0) {
      timerModules_.push_back(reinterpret_cast<avr_timer_t*>(io));  // the module's first member
    }
  }
  for (const std::uint16_t address : kTimerCounts) {
    auto& io = avr_->io[AVR_DATA_TO_IO(address)];
    if (io.r.c != nullptr) {
      countReads_.push_back({address, io.r.c, io.r.param});
      io.r.c = OnCountRead;
      io.r.param = this;
    }
  }
}

std::uint8_t IdleLoops::OnCountRead(avr_t* avr, std::uint16_t address, void* self) {
  auto* loops = static_cast<IdleLoops*>(self);
  loops->countRead_ = true;
  for (const CountRead& wrapped : loops->countReads_) {
    if (wrapped.address == address) {
      return wrapped.read(avr, address, wrapped.param);
    }
  }
  return avr->data[address];
}

void IdleLoops::Forget() { anchorPc_ = 0xFFFFFFFF; }

std::uint64_t IdleLoops::Skip(std::uint64_t limit) {
  if (avr_->pc != anchorPc_) {
    if (avr_->cycle - anchorCycle_ > kLongestRound) {
      Anchor();
    }
    return 0;
  }
  std::uint64_t skipped = 0;
  if (!countRead_ && AsAtTheAnchor()) {
    const std::uint64_t round = avr_->cycle - anchorCycle_;
    std::uint64_t until = limit;
    for (const Timer& timer : timers_) {
      until = std::min(until, timer.when);
    }
    if (round > 0 && until > avr_->cycle) {
      skipped = (until - 1 - avr_->cycle) / round * round;
      avr_->cycle += skipped;
      for (avr_timer_t* timer : timerModules_) {
        if (Quiet(timer)) {
          Tick(timer);
        }
      }
    }
    misses_ = 0;
  } else if (++misses_ >= kMissesBeforeMoving) {
    misses_ = 0;
    Forget();
    return 0;
  }
  Anchor();
  return skipped;
}

void IdleLoops::Anchor() {
  anchorPc_ = avr_->pc;
  anchorCycle_ = avr_->cycle;
  data_.assign(avr_->data, avr_->data + avr_->ramend + 1);
  std::copy(std::begin(avr_->sreg), std::end(avr_->sreg), sreg_.begin());
  interrupts_ = avr_->interrupt_state * 2 + (avr_has_pending_interrupts(avr_) != 0 ? 1 : 0);
  timers_ = Timers();
  countRead_ = false;
}

bool IdleLoops::AsAtTheAnchor() const {
  return std::memcmp(data_.data(), avr_->data, data_.size()) == 0 &&
         std::equal(sreg_.begin(), sreg_.end(), std::begin(avr_->sreg)) &&
         interrupts_ ==
             avr_->interrupt_state * 2 + (avr_has_pending_interrupts(avr_) != 0 ? 1 : 0) &&
         timers_ == Timers();
}

std::vector<IdleLoops::Timer> IdleLoops::Timers() const {
  std::vector<Timer> timers;
  for (const avr_cycle_timer_slot_t* slot = avr_->cycle_timers.timer; slot != nullptr;
       slot = slot->next) {
    const auto quiet = std::find_if(timerModules_.begin(), timerModules_.end(),
                                    [&](const avr_timer_t* timer) { return timer == slot->param; });
    if (quiet == timerModules_.end() || !Quiet(*quiet)) {
      timers.push_back({slot->when, slot->timer, slot->param});
    }
  }
  return timers;
}

// A timer whose ticks change nothing: its overflow and compare flags are
// raised already and none has its interrupt on; its compare outputs, if on,
// only clear or set their pins, which a tick does again. Its one cycle
// timer is its overflow, which compares at the same tick.
bool IdleLoops::Quiet(const avr_timer_t* timer) const {
  if (timer->tov_cycles == 0) {
    return false;
  }
  const auto idle = [this](const avr_int_vector_t& vector) {
    return avr_regbit_get(avr_, vector.enable) == 0 && avr_regbit_get(avr_, vector.raised) != 0;
  };
  if (!idle(timer->overflow)) {
    return false;
  }
  for (const avr_timer_comp_t& comp : timer->comp) {
    if (comp.comp_cycles != 0 && (comp.comp_cycles != timer->tov_cycles || !idle(comp.interrupt) ||
                                  avr_regbit_get(avr_, comp.com) == 1)) {
      return false;  // a compare of its own, or one that acts, or a pin that toggles
    }
  }
  unsigned slots = 0;
  for (const avr_cycle_timer_slot_t* slot = avr_->cycle_timers.timer; slot != nullptr;
       slot = slot->next) {
    slots += slot->param == timer ? 1 : 0;
  }
  return slots == 1;
}

void IdleLoops::Tick(avr_timer_t* timer) {
  for (const avr_cycle_timer_slot_t* slot = avr_->cycle_timers.timer; slot != nullptr;
       slot = slot->next) {
    if (slot->param != timer || slot->when > avr_->cycle) {
      continue;
    }
    const std::uint64_t ticks = (avr_->cycle - slot->when) / timer->tov_cycles + 1;
    const std::uint64_t next = slot->when + ticks * timer->tov_cycles;
    const auto callback = slot->timer;
    timer->tov_base = next - timer->tov_cycles;
    avr_cycle_timer_cancel(avr_, callback, timer);
    avr_cycle_timer_register(avr_, next - avr_->cycle, callback, timer);
    return;
  }
}

}  // namespace uno
