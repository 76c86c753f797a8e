#include "serial_port.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "port_claim.h"
#include "port_listing.h"
#include "port_name.h"
#include "system_message.h"

namespace brenvale {
namespace {

using Kind = SerialError::Kind;

std::wstring WideFromAscii(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

Kind OpenFailureKind(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return Kind::kMissing;
    // A port that another program holds answers "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return Kind::kBusy;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return Kind::kNotSerial;
    default:
      return Kind::kOpenFailed;
  }
}

BYTE ParityCode(LineSettings::Parity parity) {
  using Parity = LineSettings::Parity;
  switch (parity) {
    case Parity::kNone:
      return NOPARITY;
    case Parity::kEven:
      return EVENPARITY;
    case Parity::kOdd:
      return ODDPARITY;
    case Parity::kMark:
      return MARKPARITY;
    case Parity::kSpace:
      return SPACEPARITY;
  }
  return NOPARITY;
}

BYTE StopBitsCode(LineSettings::StopBits stopBits) {
  using StopBits = LineSettings::StopBits;
  switch (stopBits) {
    case StopBits::kOne:
      return ONESTOPBIT;
    case StopBits::kOnePointFive:
      return ONE5STOPBITS;
    case StopBits::kTwo:
      return TWOSTOPBITS;
  }
  return ONESTOPBIT;
}

// The framing of the settings, binary, and no flow control of any kind. DTR
// and RTS stay as the driver has them unless it had them doing handshake.
void Frame(const LineSettings& settings, DCB& dcb) {
  dcb.BaudRate = static_cast<DWORD>(settings.baud);
  dcb.ByteSize = static_cast<BYTE>(settings.dataBits);
  dcb.Parity = ParityCode(settings.parity);
  dcb.StopBits = StopBitsCode(settings.stopBits);
  dcb.fBinary = TRUE;
  dcb.fParity = settings.parity != LineSettings::Parity::kNone;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) {
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
  }
  if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE) {
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
  }
}

bool SameFraming(const DCB& a, const DCB& b) {
  return a.BaudRate == b.BaudRate && a.ByteSize == b.ByteSize && a.Parity == b.Parity &&
         a.StopBits == b.StopBits && a.fOutxCtsFlow == b.fOutxCtsFlow && a.fOutX == b.fOutX &&
         a.fInX == b.fInX;
}

}  // namespace

std::unique_ptr<SerialBackend> MakeSystemSerialBackend() {
  return std::make_unique<Win32SerialPort>();
}

Win32SerialPort::Win32SerialPort(std::chrono::milliseconds startupHold)
    : SystemSerialPort(startupHold) {}

Win32SerialPort::~Win32SerialPort() { Win32SerialPort::Release(); }

std::string Win32SerialPort::DeviceName(int port) const {
  return "\\\\.\\COM" + std::to_string(port);
}

void Win32SerialPort::Acquire(const LineSettings& settings) {
  TakeClaim();
  written_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (written_.hEvent == nullptr) {
    throw Failure(Kind::kOpenFailed, GetLastError());
  }
  OpenDevice();
  ApplySettings(settings);
}

void Win32SerialPort::TakeClaim() {
  claimHolder_.clear();
  const unsigned number = ComPortNumber(port());
  PortClaim claim =
      ClaimPort(number, "Brenvale (PID " + std::to_string(GetCurrentProcessId()) + ")");
  if (claim.handle == nullptr) {
    claimHolder_ = claim.holder;
    throw Failure(Kind::kBusy,
                  "la porta è bloccata dal nome " + Utf8FromWide(PortClaimName(number)));
  }
  claim_ = claim.handle;
}

void Win32SerialPort::OpenDevice() {
  const std::wstring path = WideFromAscii(device());
  handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    throw Failure(OpenFailureKind(error), error);
  }
  original_.DCBlength = sizeof original_;
  if (!GetCommState(handle_, &original_)) {
    const DWORD error = GetLastError();
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    throw Failure(Kind::kNotSerial, error);
  }
}

void Win32SerialPort::ApplySettings(const LineSettings& settings) {
  DCB wanted = original_;
  Frame(settings, wanted);
  if (!SetCommState(handle_, &wanted)) {
    throw Failure(Kind::kSettingsRefused, GetLastError());
  }
  DCB actual{};
  actual.DCBlength = sizeof actual;
  if (!GetCommState(handle_, &actual)) {
    throw Failure(Kind::kSettingsRefused, GetLastError());
  }
  if (!SameFraming(wanted, actual)) {
    throw Failure(Kind::kSettingsRefused,
                  "le impostazioni lette dalla porta sono diverse da quelle impostate");
  }
  // Reads return at once (the program reads nothing); writes end when the
  // device has taken the bytes, however long that is.
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
  if (!SetCommTimeouts(handle_, &timeouts)) {
    throw Failure(Kind::kSettingsRefused, GetLastError());
  }
}

// The whole of what it is given, as one write, once the write before has
// ended.
std::size_t Win32SerialPort::HandOver(std::string_view bytes) {
  if (writing_ && !FinishWrite()) {
    return 0;
  }
  inFlight_.assign(bytes);
  StartWrite();
  return bytes.size();
}

void Win32SerialPort::StartWrite() {
  ResetEvent(written_.hEvent);
  written_.Offset = written_.OffsetHigh = 0;
  writing_ = true;
  if (!WriteFile(handle_, inFlight_.data(), static_cast<DWORD>(inFlight_.size()), nullptr,
                 &written_)) {
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
      return;
    }
    writing_ = false;
    throw Failure(Kind::kLineFailed, error);
  }
  FinishWrite();
}

// Collects the result of the write under way; false while it goes on. What
// a write leaves unwritten goes on in another. Once all is written the event
// is cleared, so that it is signalled only while a result waits.
bool Win32SerialPort::FinishWrite() {
  DWORD done = 0;
  if (!GetOverlappedResult(handle_, &written_, &done, FALSE)) {
    const DWORD error = GetLastError();
    if (error == ERROR_IO_INCOMPLETE) {
      return false;
    }
    writing_ = false;
    throw Failure(Kind::kLineFailed, error);
  }
  writing_ = false;
  if (done == 0 && !inFlight_.empty()) {
    throw Failure(Kind::kLineFailed, ERROR_WRITE_FAULT);
  }
  inFlight_.erase(0, done);
  if (!inFlight_.empty()) {
    StartWrite();
  } else {
    ResetEvent(written_.hEvent);
  }
  return !writing_;
}

// What the driver's queue holds, and at least the write under way. Where
// the driver does not say, the write alone.
std::size_t Win32SerialPort::InDriver() {
  if (writing_) {
    FinishWrite();
  }
  COMSTAT status{};
  DWORD errors = 0;
  const std::size_t queued = ClearCommError(handle_, &errors, &status) ? status.cbOutQue : 0;
  return std::max(queued, writing_ ? inFlight_.size() : std::size_t{0});
}

void Win32SerialPort::AwaitRoom(Clock::time_point deadline) {
  if (!writing_) {
    return;
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (WaitForSingleObject(written_.hEvent, static_cast<DWORD>(left > 0 ? left : 0)) ==
      WAIT_OBJECT_0) {
    FinishWrite();
  }
}

void Win32SerialPort::Discard() noexcept {
  if (handle_ != INVALID_HANDLE_VALUE) {
    PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
  }
}

// Also run by the destructor: the handle itself says whether a port is held.
void Win32SerialPort::Release() noexcept {
  if (handle_ != INVALID_HANDLE_VALUE) {
    if (writing_) {
      CancelIoEx(handle_, &written_);
      DWORD done = 0;
      GetOverlappedResult(handle_, &written_, &done, TRUE);
      writing_ = false;
    }
    SetCommState(handle_, &original_);
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  if (claim_ != nullptr) {  // once the port is closed
    CloseHandle(claim_);
    claim_ = nullptr;
  }
  if (written_.hEvent != nullptr) {
    CloseHandle(written_.hEvent);
    written_.hEvent = nullptr;
  }
  inFlight_.clear();
}

std::vector<std::string> Win32SerialPort::Holders() const {
  return claimHolder_.empty() ? std::vector<std::string>() : std::vector<std::string>{claimHolder_};
}

std::vector<SerialPortInfo> Win32SerialPort::ListPorts() const {
  std::vector<SerialPortInfo> ports = ListSerialPorts();
  const std::vector<SerialPortInfo> driverless = ListBoardsWithoutDriver();
  ports.insert(ports.end(), driverless.begin(), driverless.end());
  return ports;
}

// The steps as the screens name them, from Windows 7 to 11. The list names
// a board by its driver, with its port at the end.
Com4Way Win32SerialPort::HowToMakeCom4(const SerialPortInfo* board) const {
  return DeviceManagerWay(board);
}

SerialError Win32SerialPort::Failure(Kind kind, DWORD error) const {
  return Failure(kind, SystemReason{SystemWords(error), error});
}

}  // namespace brenvale
