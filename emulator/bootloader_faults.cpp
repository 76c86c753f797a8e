#include "bootloader_faults.h"

#include <cstdlib>

namespace uno {
namespace {

// The STK500 commands that Optiboot takes, and their lengths with the
// code and the closing CRC_EOP.
constexpr std::uint8_t kSetDevice = 0x42;     // 20 bytes of parameters
constexpr std::uint8_t kSetDeviceExt = 0x45;  // 5
constexpr std::uint8_t kGetParameter = 0x41;  // 1
constexpr std::uint8_t kLoadAddress = 0x55;   // 2
constexpr std::uint8_t kUniversal = 0x56;     // 4
constexpr std::uint8_t kProgPage = 0x64;      // length (2), memory, data
constexpr std::uint8_t kReadPage = 0x74;      // length (2), memory
constexpr std::uint8_t kReadSignature = 0x75;

std::size_t FixedLength(std::uint8_t command) {
  switch (command) {
    case kSetDevice:
      return 22;
    case kSetDeviceExt:
      return 7;
    case kGetParameter:
      return 3;
    case kLoadAddress:
      return 4;
    case kUniversal:
      return 6;
    case kReadPage:
      return 5;
    case kProgPage:
      return 0;  // known from its length bytes
    default:
      return 2;
  }
}

}  // namespace

BootloaderFaults::BootloaderFaults(const std::string& signature, bool corruptReads)
    : corruptReads_(corruptReads) {
  if (signature.size() == 6) {
    hasSignature_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
      signature_[i] =
          static_cast<std::uint8_t>(std::strtoul(signature.substr(2 * i, 2).c_str(), nullptr, 16));
    }
  }
}

void BootloaderFaults::Reset() {
  incoming_.clear();
  expected_ = 0;
  answering_ = 0;
  sent_ = 0;
}

void BootloaderFaults::Received(const std::string& bytes) {
  for (const char byte : bytes) {
    if (incoming_.empty()) {
      command_ = static_cast<std::uint8_t>(byte);
      expected_ = FixedLength(command_);
    }
    incoming_ += byte;
    if (command_ == kProgPage && incoming_.size() == 3) {
      const std::size_t length =
          static_cast<std::uint8_t>(incoming_[1]) * 256U + static_cast<std::uint8_t>(incoming_[2]);
      expected_ = length + 5;
    }
    if (expected_ != 0 && incoming_.size() == expected_) {
      Complete();
    }
  }
}

void BootloaderFaults::Complete() {
  answering_ = command_;
  sent_ = 0;
  incoming_.clear();
  expected_ = 0;
}

// The reply's first byte is STK_INSYNC; the signature's bytes, or the
// page's first, follow it.
char BootloaderFaults::Sent(char byte) {
  const std::size_t at = sent_++;
  if (hasSignature_ && answering_ == kReadSignature && at >= 1 && at <= 3) {
    return static_cast<char>(signature_[at - 1]);
  }
  if (corruptReads_ && answering_ == kReadPage && at == 1) {
    return static_cast<char>(~static_cast<std::uint8_t>(byte));
  }
  return byte;
}

}  // namespace uno
