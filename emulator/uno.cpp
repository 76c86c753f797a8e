#include "uno.h"

#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_cycle_timers.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "idle_loops.h"
#include "intel_hex.h"

namespace uno {
namespace {

// ATmega328P registers, as data-space addresses.
constexpr avr_io_addr_t kDdrB = 0x24;
constexpr avr_io_addr_t kPortB = 0x25;
constexpr avr_io_addr_t kTccr1A = 0x80;
constexpr avr_io_addr_t kOcr1AL = 0x88;
constexpr avr_io_addr_t kOcr1AH = 0x89;
constexpr std::uint8_t kCom1A1 = 1U << 7;  // OC1A, pin 9, driven by the timer
constexpr std::uint8_t kPin9 = 1U << 1;    // PB1
constexpr avr_io_addr_t kSpmcsr = 0x57;
constexpr avr_io_addr_t kSpl = 0x5D;
constexpr avr_io_addr_t kSph = 0x5E;
constexpr std::uint8_t kPageWrite = 0x05;  // PGWRT | SPMEN
constexpr std::uint8_t kSpmCommand = 0x1F;
constexpr avr_io_addr_t kUcsr0A = 0xC0;
constexpr avr_io_addr_t kUcsr0B = 0xC1;
constexpr avr_io_addr_t kUcsr0C = 0xC2;
constexpr avr_io_addr_t kUbrr0L = 0xC4;
constexpr avr_io_addr_t kUbrr0H = 0xC5;
constexpr std::uint8_t kU2x0 = 1U << 1;
constexpr std::uint8_t kRxen0 = 1U << 4;
constexpr std::uint8_t kUcsz02 = 1U << 2;
constexpr std::uint8_t kUsbs0 = 1U << 3;
constexpr std::uint8_t kUpm0 = 3U << 4;

// analogWrite writes a few registers in a row; the duty is read once they
// have been quiet this long (0.1 ms).
constexpr std::uint64_t kPwmSettleCycles = 1600;

constexpr unsigned kOcrWritten = 1;
constexpr unsigned kTimerWritten = 2;
constexpr unsigned kPortWritten = 4;

}  // namespace

Uno::Uno(const std::string& sketchElf, const std::string& bootloaderHex) {
  // simavr talks about what it loads; only its errors matter here.
  avr_global_logger_set([](avr_t*, const int level, const char* format, va_list args) {
    if (level <= LOG_ERROR) {
      std::vfprintf(stderr, format, args);
    }
  });
  elf_firmware_t firmware{};
  if (!sketchElf.empty() && elf_read_firmware(sketchElf.c_str(), &firmware) != 0) {
    throw std::runtime_error("cannot read the sketch " + sketchElf);
  }
  std::strcpy(firmware.mmcu, "atmega328p");
  firmware.frequency = kFrequency;
  avr_ = avr_make_mcu_by_name(firmware.mmcu);
  if (avr_ == nullptr) {
    throw std::runtime_error("simavr has no atmega328p");
  }
  avr_init(avr_);
  avr_->log = LOG_NONE;
  std::memset(avr_->flash, 0xFF, kBootSection);  // erased flash reads as ones
  if (sketchElf.empty()) {
    avr_->frequency = kFrequency;
  } else {
    avr_load_firmware(avr_, &firmware);
  }

  const FlashImage boot = ReadIntelHex(bootloaderHex);
  if (boot.start != kBootSection || boot.bytes.empty()) {
    throw std::runtime_error(bootloaderHex + " is no bootloader for the boot section");
  }
  avr_loadcode(avr_, const_cast<std::uint8_t*>(boot.bytes.data()),
               static_cast<std::uint32_t>(boot.bytes.size()), boot.start);
  avr_->codeend = avr_->flashend;
  avr_->reset_pc = kBootSection;
  // Time is paced from outside; the core must never sleep on its own.
  avr_->sleep = [](avr_t*, avr_cycle_count_t) {};

  std::uint32_t flags = 0;
  avr_ioctl(avr_, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
  flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
  avr_ioctl(avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
  uartIn_ = avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
  for (avr_io_t* io = avr_->io_port; io != nullptr; io = io->next) {
    if (std::strcmp(io->kind, "uart") == 0) {
      uart_ = reinterpret_cast<avr_uart_t*>(io);  // the module's first member
    }
  }
  if (uart_ == nullptr) {
    throw std::runtime_error("simavr's atmega328p has no UART");
  }
  for (const avr_io_addr_t reg : {kUcsr0A, kUcsr0B, kUcsr0C, kUbrr0L, kUbrr0H}) {
    avr_irq_register_notify(avr_iomem_getirq(avr_, reg, nullptr, AVR_IOMEM_IRQ_ALL), OnUartSetUp,
                            this);
  }
  avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                          OnUartOut, this);
  avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON),
                          OnUartXon, this);
  avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF),
                          OnUartXoff, this);
  ocrLowWritten_ = avr_iomem_getirq(avr_, kOcr1AL, nullptr, AVR_IOMEM_IRQ_ALL);
  ocrHighWritten_ = avr_iomem_getirq(avr_, kOcr1AH, nullptr, AVR_IOMEM_IRQ_ALL);
  timerWritten_ = avr_iomem_getirq(avr_, kTccr1A, nullptr, AVR_IOMEM_IRQ_ALL);
  for (avr_irq_t* written : {ocrLowWritten_, ocrHighWritten_, timerWritten_,
                             avr_iomem_getirq(avr_, kPortB, nullptr, AVR_IOMEM_IRQ_ALL)}) {
    avr_irq_register_notify(written, OnPinWrite, this);
  }
  avr_irq_register_notify(avr_iomem_getirq(avr_, kSpmcsr, nullptr, AVR_IOMEM_IRQ_ALL),
                          OnSpmControlWrite, this);

  idleLoops_ = std::make_unique<IdleLoops>(avr_);

  // Power-on: Optiboot sees no external reset and starts the sketch at once.
  avr_reset(avr_);
  avr_regbit_set(avr_, avr_->reset_flags.porf);
}

Uno::~Uno() {
  avr_terminate(avr_);
  std::free(avr_);
}

void Uno::ExternalReset() {
  Advance();
  idleLoops_->Forget();
  avr_reset(avr_);
  lastCycle_ = avr_->cycle;  // 0 in newer simavr; 1.6 keeps counting
  avr_regbit_set(avr_, avr_->reset_flags.extrf);
  sketchStarted_ = false;
  blankReported_ = false;
  pagesWritten_ = 0;
  pwmWrites_ = 0;
  uartHasRoom_ = true;
  StartFeeding();  // the reset dropped the core's timers
}

std::uint64_t Uno::Cycles() const { return cycles_; }

// The core's own count starts again at a reset in some versions of simavr
// and not in others: count the cycles run, whichever it does.
void Uno::Advance() {
  const std::uint64_t now = avr_->cycle;
  cycles_ += now >= lastCycle_ ? now - lastCycle_ : now;
  lastCycle_ = now;
}

bool Uno::Crashed() const { return avr_->state == cpu_Crashed || avr_->state == cpu_Done; }

void Uno::Run(std::uint64_t cycles) {
  const std::uint64_t end = cycles_ + cycles;
  while (cycles_ < end) {
    const auto pc = avr_->pc;
    const int state = avr_run(avr_);
    if (state == cpu_Crashed || state == cpu_Done) {
      break;
    }
    Advance();
    // The watchdog reset the microcontroller (a run through blank flash
    // into the boot section is no reset).
    if (avr_->pc == avr_->reset_pc && pc != avr_->reset_pc && pc != avr_->reset_pc - 2) {
      sketchStarted_ = false;
      StartFeeding();
    }
    if (!sketchStarted_ && avr_->pc < kBootSection) {
      EnterApplication();
    }
    SlideOverErasedFlash();
    if (pwmWrites_ != 0 && Cycles() - pwmWrittenAt_ >= kPwmSettleCycles) {
      const bool set =
          (pwmWrites_ & kOcrWritten) != 0 ||
          (pwmWrites_ & (kTimerWritten | kPortWritten)) == (kTimerWritten | kPortWritten);
      pwmWrites_ = 0;
      if (set && onPwmSet) {
        onPwmSet(ReadPwm());
      }
    }
    if (pwmWrites_ == 0 && cycles_ < end) {
      idleLoops_->Skip(avr_->cycle + (end - cycles_));
      Advance();
    }
  }
}

// simavr stops at an erased word (0xFFFF); the chip runs over erased flash
// one word a cycle, into the next code or the bootloader. A board with a
// blank application section so goes round from Optiboot, which leaves its
// return address on the stack each time, back to Optiboot; the stack starts
// afresh on each round, so that the rounds do not run it down into the I/O
// registers.
void Uno::SlideOverErasedFlash() {
  std::uint32_t pc = avr_->pc;
  while (pc < kBootSection && avr_->flash[pc] == 0xFF && avr_->flash[pc + 1] == 0xFF) {
    pc += 2;
  }
  if (pc == avr_->pc) {
    return;
  }
  avr_->cycle += (pc - avr_->pc) / 2;
  avr_->pc = pc;
  if (pc == kBootSection) {
    avr_->data[kSpl] = static_cast<std::uint8_t>(avr_->ramend & 0xFFU);
    avr_->data[kSph] = static_cast<std::uint8_t>(avr_->ramend >> 8);
  }
}

void Uno::EnterApplication() {
  sketchStarted_ = true;
  const bool blank = avr_->flash[0] == 0xFF && avr_->flash[1] == 0xFF;
  if (!blank) {
    if (onSketchStart) {
      onSketchStart(pagesWritten_);
    }
  } else if (!blankReported_) {
    blankReported_ = true;
    if (onBlankFlash) {
      onBlankFlash();
    }
  }
}

void Uno::Receive(const std::string& bytes) {
  idleLoops_->Forget();
  rx_.insert(rx_.end(), bytes.begin(), bytes.end());
  StartFeeding();
}

unsigned Uno::BitCycles() const {
  const std::uint8_t* data = avr_->data;
  const unsigned ubrr = data[kUbrr0L] | ((data[kUbrr0H] & 0x0FU) << 8);
  return (ubrr + 1) * ((data[kUcsr0A] & kU2x0) != 0 ? 8 : 16);
}

unsigned Uno::Baud() const { return kFrequency / BitCycles(); }

bool Uno::Receiving() const { return (avr_->data[kUcsr0B] & kRxen0) != 0; }

std::uint64_t Uno::FrameCycles() const {
  const std::uint8_t* data = avr_->data;
  const unsigned bitCycles = BitCycles();
  static constexpr unsigned kDataBits[] = {5, 6, 7, 8, 8, 8, 8, 9};
  const unsigned size = ((data[kUcsr0B] & kUcsz02) != 0 ? 4U : 0U) | ((data[kUcsr0C] >> 1) & 3U);
  const unsigned parity = (data[kUcsr0C] & kUpm0) != 0 ? 1 : 0;
  const unsigned stop = (data[kUcsr0C] & kUsbs0) != 0 ? 2 : 1;
  return std::uint64_t{bitCycles} * (1 + kDataBits[size] + parity + stop);
}

// One byte reaches the UART each frame, as it comes down the line.
void Uno::StartFeeding() {
  if (!rx_.empty() && avr_cycle_timer_status(avr_, FeedNextByte, this) == 0) {
    avr_cycle_timer_register(avr_, FrameCycles(), FeedNextByte, this);
  }
}

std::uint64_t Uno::FeedNextByte(avr_t*, std::uint64_t when, void* self) {
  auto* board = static_cast<Uno*>(self);
  if (board->rx_.empty()) {
    return 0;
  }
  if (board->uartHasRoom_) {
    const auto byte = static_cast<std::uint8_t>(board->rx_.front());
    board->rx_.pop_front();
    avr_raise_irq(board->uartIn_, byte);
  }
  return board->rx_.empty() ? 0 : when + board->FrameCycles();
}

Uno::Pwm Uno::ReadPwm() const {
  const std::uint8_t* data = avr_->data;
  if ((data[kDdrB] & kPin9) == 0) {
    return {0};
  }
  if ((data[kTccr1A] & kCom1A1) != 0) {
    return {ocr1a_ > 255 ? 255U : ocr1a_};
  }
  return {(data[kPortB] & kPin9) != 0 ? 255U : 0U};
}

// analogWrite(9, v) either starts the timer's output and writes OCR1A, or,
// for 0 and 255, stops it and drives the pin (TCCR1A, then PORTB). Other
// writes, such as pinMode's or the core's timer set-up, set no duty. Only
// the sketch's own writes count: Optiboot blinks the LED on port B too.
void Uno::OnPinWrite(avr_irq_t* irq, std::uint32_t value, void* self) {
  auto* board = static_cast<Uno*>(self);
  if (board->avr_->pc >= kBootSection) {
    return;
  }
  if (irq == board->ocrLowWritten_) {
    board->ocr1a_ = (board->ocr1a_ & 0xFF00U) | (value & 0xFFU);
    board->pwmWrites_ |= kOcrWritten;
  } else if (irq == board->ocrHighWritten_) {
    board->ocr1a_ = (board->ocr1a_ & 0x00FFU) | ((value & 0xFFU) << 8);
    board->pwmWrites_ |= kOcrWritten;
  } else if (irq == board->timerWritten_) {
    board->pwmWrites_ |= kTimerWritten;
  } else {
    board->pwmWrites_ |= kPortWritten;
  }
  board->pwmWrittenAt_ = board->Cycles();
}

void Uno::OnUartOut(avr_irq_t*, std::uint32_t value, void* self) {
  auto* board = static_cast<Uno*>(self);
  if (board->onTransmit) {
    board->onTransmit(static_cast<char>(value & 0xFFU));
  }
}

// Optiboot writes a page of the application section: PGWRT, then SPM.
void Uno::OnSpmControlWrite(avr_irq_t*, std::uint32_t value, void* self) {
  auto* board = static_cast<Uno*>(self);
  if ((value & kSpmCommand) == kPageWrite) {
    ++board->pagesWritten_;
    if (board->onPageWritten) {
      board->onPageWritten(board->pagesWritten_);
    }
  }
}

// simavr times each byte of the UART as if it had a parity bit, one bit too
// many on an 8N1 line: the byte time follows the frame that is set instead.
void Uno::OnUartSetUp(avr_irq_t*, std::uint32_t, void* self) {
  auto* board = static_cast<Uno*>(self);
  board->uart_->cycles_per_byte = board->FrameCycles();
}

void Uno::OnUartXon(avr_irq_t*, std::uint32_t, void* self) {
  static_cast<Uno*>(self)->uartHasRoom_ = true;
}

void Uno::OnUartXoff(avr_irq_t*, std::uint32_t, void* self) {
  static_cast<Uno*>(self)->uartHasRoom_ = false;
}

}  // namespace uno
