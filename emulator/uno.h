#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

struct avr_t;
struct avr_irq_t;
struct avr_uart_t;

namespace uno {

class IdleLoops;

// An ATmega328P at 16 MHz as it sits on an Arduino Uno: the sketch in the
// application section (or nothing there, as on a board fresh from the
// factory), Optiboot in the boot section where the fuses send a reset and
// free to rewrite the application section, and the board's serial line and
// PWM pin 9 seen from outside.
class Uno {
 public:
  static constexpr std::uint32_t kFrequency = 16'000'000;
  static constexpr std::uint32_t kBootSection = 0x7E00;  // 512 bytes, BOOTRST set

  struct Pwm {
    unsigned duty;  // 0 to 255
  };

  // An empty sketchElf leaves the application section blank. Throws
  // std::runtime_error when a file cannot be loaded.
  Uno(const std::string& sketchElf, const std::string& bootloaderHex);
  ~Uno();
  Uno(const Uno&) = delete;
  Uno& operator=(const Uno&) = delete;

  // A reset from the RESET pin, as the USB chip gives one when DTR rises:
  // the bootloader runs first.
  void ExternalReset();

  // Runs the microcontroller for this many cycles of its clock.
  void Run(std::uint64_t cycles);
  // Cycles run since power-on, across resets.
  std::uint64_t Cycles() const;
  bool Crashed() const;

  // Bytes that arrive on RX, delivered one frame after another at the speed
  // and frame that the running code has set the UART to.
  void Receive(const std::string& bytes);
  // The cycles that one frame takes on the line as the UART is set now.
  std::uint64_t FrameCycles() const;
  // The speed in baud that the UART is set to now, and whether the running
  // code has turned its receiver on.
  unsigned Baud() const;
  bool Receiving() const;
  // Called with each byte the microcontroller sends on TX.
  std::function<void(char)> onTransmit;
  // Called once the sketch has set the duty of pin 9 (analogWrite), with the
  // duty that the pin then has.
  std::function<void(Pwm)> onPwmSet;
  // Called the first time the sketch runs after a reset, with the pages of
  // flash that the bootloader wrote since the port opened.
  std::function<void(unsigned pagesWritten)> onSketchStart;
  // Called each time the bootloader writes a page of flash, with the pages
  // it has written since the last reset.
  std::function<void(unsigned pagesWritten)> onPageWritten;
  // Called instead, once after each external reset, when the bootloader
  // hands over to an application section that holds nothing.
  std::function<void()> onBlankFlash;

 private:
  static void OnPinWrite(avr_irq_t* irq, std::uint32_t value, void* self);
  static void OnUartOut(avr_irq_t* irq, std::uint32_t value, void* self);
  static void OnUartXon(avr_irq_t* irq, std::uint32_t value, void* self);
  static void OnUartXoff(avr_irq_t* irq, std::uint32_t value, void* self);
  static void OnUartSetUp(avr_irq_t* irq, std::uint32_t value, void* self);
  static void OnSpmControlWrite(avr_irq_t* irq, std::uint32_t value, void* self);
  static std::uint64_t FeedNextByte(avr_t* avr, std::uint64_t when, void* self);
  void StartFeeding();
  unsigned BitCycles() const;
  void EnterApplication();
  void SlideOverErasedFlash();
  Pwm ReadPwm() const;

  avr_t* avr_ = nullptr;
  std::unique_ptr<IdleLoops> idleLoops_;
  avr_irq_t* uartIn_ = nullptr;
  avr_uart_t* uart_ = nullptr;
  // Raised on every write to OCR1AL, OCR1AH and TCCR1A.
  avr_irq_t* ocrLowWritten_ = nullptr;
  avr_irq_t* ocrHighWritten_ = nullptr;
  avr_irq_t* timerWritten_ = nullptr;
  void Advance();

  std::uint64_t cycles_ = 0;     // run since power-on
  std::uint64_t lastCycle_ = 0;  // the core's count when last looked at
  std::deque<char> rx_;
  bool uartHasRoom_ = true;
  bool sketchStarted_ = false;
  bool blankReported_ = false;
  unsigned pagesWritten_ = 0;
  unsigned pwmWrites_ = 0;  // which of the PWM registers the sketch has just written
  std::uint64_t pwmWrittenAt_ = 0;
  unsigned ocr1a_ = 0;
};

}  // namespace uno
