#include "serial_port.h"

#include <chrono>
#include <memory>
#include <thread>

#include "mscomm.h"
#include "port_listing.h"
#include "system_message.h"

namespace brenvale {
namespace {

using Kind = SerialError::Kind;

// Large enough to keep the line busy, small enough to give the window back
// between pieces of a very long entry.
constexpr std::size_t kWriteChunk = 4096;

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
    : SystemSerialPort(startupHold) {
  written_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

Win32SerialPort::~Win32SerialPort() {
  Win32SerialPort::Release();
  CloseHandle(written_.hEvent);
}

std::string Win32SerialPort::DeviceName(int port) const {
  return "\\\\.\\COM" + std::to_string(port);
}

void Win32SerialPort::Acquire(const LineSettings& settings) {
  OpenDevice();
  ApplySettings(settings);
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

void Win32SerialPort::Write(std::string_view bytes) {
  if (!IsOpen()) {
    throw Failure(Kind::kNotOpen, "");
  }
  queue().Append(bytes);
  if (!writing_ && !Held()) {
    StartWrite();
  }
}

void Win32SerialPort::Drain() {
  if (Held()) {
    return;
  }
  if (!writing_ || FinishWrite(false, 0)) {
    StartWrite();
  }
}

// Starts writing the oldest bytes; a write the system completes at once is
// followed by the next, until one is left under way or nothing is queued.
void Win32SerialPort::StartWrite() {
  while (!queue().Empty()) {
    const std::string_view front = queue().Front();
    inFlight_.assign(front.substr(0, kWriteChunk));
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
    if (!FinishWrite(false, 0)) {
      return;
    }
  }
}

// Collects the result of the write under way; false while it goes on.
bool Win32SerialPort::FinishWrite(bool wait, DWORD timeoutMs) {
  if (wait && WaitForSingleObject(written_.hEvent, timeoutMs) != WAIT_OBJECT_0) {
    return false;
  }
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
  queue().Consume(done);
  return true;
}

// Keeps one write under way until the queue is empty, then lets the driver
// send what it holds.
void Win32SerialPort::Flush(Clock::time_point deadline) {
  const auto left = [&] {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(ms > 0 ? ms : 0);
  };
  while (!queue().Empty()) {
    if (!writing_) {
      StartWrite();
    } else if (FinishWrite(true, left())) {
      StartWrite();
    } else if (left() == 0) {
      throw Unsent();
    }
  }
  COMSTAT status{};
  DWORD errors = 0;
  while (ClearCommError(handle_, &errors, &status) && status.cbOutQue > 0 && left() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Win32SerialPort::Release() noexcept {
  if (!IsOpen()) {
    return;
  }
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

std::string Win32SerialPort::Advice(const SerialError& error) const {
  switch (error.kind()) {
    case Kind::kMissing:
      return MissingPortAdvice(ListSerialPorts(),
                               "apri Gestione dispositivi, Porte (COM e LPT), {}, Proprietà, "
                               "Impostazioni della porta, Avanzate, e scegli COM4 come Numero "
                               "porta COM");
    case Kind::kBusy:
      return BusyPortAdvice({});  // Windows does not say which program holds a port
    default:
      return {};
  }
}

SerialError Win32SerialPort::Failure(Kind kind, DWORD error) const {
  return Failure(kind, SystemMessage(error));
}

}  // namespace brenvale
