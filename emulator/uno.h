#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

struct avr_t;
struct avr_irq_t;

namespace uno {

// An ATmega328P at 16 MHz as it sits on an Arduino Uno: the sketch in the
// application section, Optiboot in the boot section where the fuses send a
// reset, and the board's serial line and PWM pin 9 seen from outside.
class Uno {
 public:
  static constexpr std::uint32_t kFrequency = 16'000'000;
  static constexpr std::uint32_t kBootSection = 0x7E00;  // 512 bytes, BOOTRST set

  struct Pwm {
    unsigned duty;  // 0 to 255
  };

  // Throws std::runtime_error when a file cannot be loaded.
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

  // Bytes that arrive on RX, delivered at the line's pace as the UART has room.
  void Receive(const std::string& bytes);
  // Called with each byte the microcontroller sends on TX.
  std::function<void(char)> onTransmit;
  // Called once the sketch has set the duty of pin 9 (analogWrite), with the
  // duty that the pin then has.
  std::function<void(Pwm)> onPwmSet;
  // Called the first time the sketch runs after a reset.
  std::function<void()> onSketchStart;

 private:
  static void OnPinWrite(avr_irq_t* irq, std::uint32_t value, void* self);
  static void OnUartOut(avr_irq_t* irq, std::uint32_t value, void* self);
  static void OnUartXon(avr_irq_t* irq, std::uint32_t value, void* self);
  static void OnUartXoff(avr_irq_t* irq, std::uint32_t value, void* self);
  void FeedUart();
  Pwm ReadPwm() const;

  avr_t* avr_ = nullptr;
  avr_irq_t* uartIn_ = nullptr;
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
  unsigned pwmWrites_ = 0;  // which of the PWM registers the sketch has just written
  std::uint64_t pwmWrittenAt_ = 0;
  unsigned ocr1a_ = 0;
};

}  // namespace uno
