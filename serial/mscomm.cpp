#include "mscomm.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "serial_error.h"

namespace brenvale {

MSComm::MSComm() : MSComm(MakeSystemSerialBackend()) {}

MSComm::MSComm(std::unique_ptr<SerialBackend> backend) : backend_(std::move(backend)) {}

// The window is going away with the component; a line that fails now has
// nobody left to tell but the terminal. The port is closed whatever ending
// the last command did, so that what is queued still goes out and the
// settings come back only after it; a second report of the same fault is
// left out.
MSComm::~MSComm() {
  std::string told;
  const auto attempt = [&told](const auto& step) {
    try {
      step();
    } catch (const std::exception& error) {
      if (told != error.what()) {
        told = error.what();
        std::fprintf(stderr, "%s\n", error.what());
      }
    }
  };
  if (backend_->IsOpen()) {
    attempt([this] { EndCommand(); });
    attempt([this] { backend_->Close(); });
  }
}

bool MSComm::PortOpen() const { return backend_->IsOpen(); }

void MSComm::SetPortOpen(bool open) {
  if (open == backend_->IsOpen()) {
    if (open) {
      throw SerialError(SerialError::Kind::kAlreadyOpen, PortName(commPort_), "", "");
    }
    return;
  }
  if (open) {
    command_.clear();
    lineFailed_ = false;
    backend_->Open(commPort_, lineSettings_);
  } else {
    EndCommand();
    backend_->Close();
  }
}

void MSComm::SetInputLen(std::int16_t inputLen) { inputLen_ = inputLen; }

void MSComm::SetCommPort(std::int16_t port) {
  if (port < 1 || port > 255) {
    throw SerialError(SerialError::Kind::kInvalidPort, std::to_string(port));
  }
  if (backend_->IsOpen()) {
    throw SerialError(SerialError::Kind::kAlreadyOpen, PortName(commPort_), "", "");
  }
  commPort_ = port;
}

void MSComm::SetSettings(const std::string& settings) {
  lineSettings_ = ParseLineSettings(settings);
  settings_ = settings;
}

void MSComm::SetOutput(const std::u16string& text) {
  if (!backend_->IsOpen()) {
    throw SerialError(SerialError::Kind::kNotOpen, PortName(commPort_), "", "");
  }
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t c : text) {
    if (c > 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      throw SerialError(SerialError::Kind::kInvalidOutput, code);
    }
    bytes.push_back(static_cast<char>(c));
  }
  command_ += bytes;
  if (onPending_) {
    onPending_();
  }
}

void MSComm::EndCommand() {
  if (command_.empty() || !backend_->IsOpen()) {
    return;
  }
  const std::string command = std::move(command_);
  command_.clear();
  if (lineFailed_) {
    return;
  }
  WriteToLine([this, &command] { backend_->Write(command); });
  if (backend_->Pending() > 0 && onPending_) {
    onPending_();
  }
}

void MSComm::WriteToLine(const std::function<void()>& write) {
  try {
    write();
  } catch (...) {
    lineFailed_ = true;
    throw;
  }
}

bool MSComm::HasPendingOutput() const {
  return !lineFailed_ && (!command_.empty() || backend_->Pending() > 0);
}

std::chrono::milliseconds MSComm::OutputHeldFor() const { return backend_->HeldFor(); }

std::intptr_t MSComm::DrainHandle() const { return backend_->DrainHandle(); }

// A command that nobody ended by now ends here: the event loop only runs
// between handlers.
void MSComm::DrainOutput() {
  EndCommand();
  if (!lineFailed_) {
    WriteToLine([this] { backend_->Drain(); });
  }
}

void MSComm::SetPendingOutputListener(std::function<void()> onPending) {
  onPending_ = std::move(onPending);
}

bool MSComm::ContinueClosing() {
  if (!backend_->IsOpen()) {
    return true;
  }
  if (lineFailed_) {
    AbandonOutput();
    return true;
  }
  EndCommand();
  bool closed = false;
  WriteToLine([this, &closed] { closed = backend_->ContinueClose(); });
  return closed;
}

void MSComm::AbandonOutput() noexcept {
  command_.clear();
  backend_->Abandon();
}

}  // namespace brenvale
