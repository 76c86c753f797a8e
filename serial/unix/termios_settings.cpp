#include "termios_settings.h"

namespace brenvale {
namespace {

speed_t SpeedFor(int baud) {
  switch (baud) {
    case 110:
      return B110;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;
  }
}

tcflag_t SizeFor(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

tcflag_t ParityFlags(LineSettings::Parity parity) {
  using Parity = LineSettings::Parity;
  switch (parity) {
    case Parity::kNone:
      return 0;
    case Parity::kEven:
      return PARENB;
    case Parity::kOdd:
      return PARENB | PARODD;
    case Parity::kMark:
      return PARENB | CMSPAR | PARODD;
    case Parity::kSpace:
      return PARENB | CMSPAR;
  }
  return 0;
}

}  // namespace

std::string MakeRawSettings(const LineSettings& settings, termios& tio) {
  const speed_t speed = SpeedFor(settings.baud);
  if (speed == B0) {
    return "velocità di " + std::to_string(settings.baud) + " baud non supportata";
  }
  if (settings.stopBits == LineSettings::StopBits::kOnePointFive) {
    return "1,5 bit di stop non supportati";
  }
  ::cfmakeraw(&tio);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= SizeFor(settings.dataBits) | ParityFlags(settings.parity) | CLOCAL | CREAD;
  if (settings.stopBits == LineSettings::StopBits::kTwo) {
    tio.c_cflag |= CSTOPB;
  }
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetospeed(&tio, speed);
  ::cfsetispeed(&tio, speed);
  return {};
}

std::string CompareSettings(const termios& wanted, const termios& actual) {
  constexpr tcflag_t kFraming =
      CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CLOCAL | CREAD;
  constexpr tcflag_t kRawIn = IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP;
  constexpr tcflag_t kRawLocal = ICANON | ECHO | ISIG | IEXTEN;
  if (::cfgetospeed(&actual) != ::cfgetospeed(&wanted)) {
    return "la velocità letta dalla porta è diversa da quella impostata";
  }
  if ((actual.c_cflag & kFraming) != (wanted.c_cflag & kFraming)) {
    return "il formato dei caratteri letto dalla porta è diverso da quello impostato";
  }
  if ((actual.c_oflag & OPOST) != 0 || (actual.c_iflag & kRawIn) != 0 ||
      (actual.c_lflag & kRawLocal) != 0) {
    return "la porta non è passata in modalità raw";
  }
  return {};
}

}  // namespace brenvale
