#include "uno.h"

#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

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
  if (elf_read_firmware(sketchElf.c_str(), &firmware) != 0) {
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
  avr_load_firmware(avr_, &firmware);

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
  avr_reset(avr_);
  lastCycle_ = avr_->cycle;  // 0 in newer simavr; 1.6 keeps counting
  avr_regbit_set(avr_, avr_->reset_flags.extrf);
  sketchStarted_ = false;
  pwmWrites_ = 0;
  uartHasRoom_ = true;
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
    if (avr_->pc == avr_->reset_pc && pc != avr_->reset_pc) {
      sketchStarted_ = false;  // the watchdog reset the microcontroller
    }
    if (!sketchStarted_ && avr_->pc < kBootSection) {
      sketchStarted_ = true;
      if (onSketchStart) {
        onSketchStart();
      }
    }
    if (pwmWrites_ != 0 && Cycles() - pwmWrittenAt_ >= kPwmSettleCycles) {
      const bool set =
          (pwmWrites_ & kOcrWritten) != 0 ||
          (pwmWrites_ & (kTimerWritten | kPortWritten)) == (kTimerWritten | kPortWritten);
      pwmWrites_ = 0;
      if (set && onPwmSet) {
        onPwmSet(ReadPwm());
      }
    }
  }
  FeedUart();
}

void Uno::Receive(const std::string& bytes) {
  rx_.insert(rx_.end(), bytes.begin(), bytes.end());
  FeedUart();
}

void Uno::FeedUart() {
  while (uartHasRoom_ && !rx_.empty()) {
    const auto byte = static_cast<std::uint8_t>(rx_.front());
    rx_.pop_front();
    avr_raise_irq(uartIn_, byte);
  }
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

void Uno::OnUartXon(avr_irq_t*, std::uint32_t, void* self) {
  static_cast<Uno*>(self)->uartHasRoom_ = true;
}

void Uno::OnUartXoff(avr_irq_t*, std::uint32_t, void* self) {
  static_cast<Uno*>(self)->uartHasRoom_ = false;
}

}  // namespace uno
