#include "captured_run.h"

#include <algorithm>
#include <stdexcept>

#include "command_line.h"
#include "system_message.h"
#include "windows_api.h"

namespace brenvale::upload {
namespace {

// How long a look at the program's end waits while its output is quiet.
constexpr DWORD kLookAgainMs = 10;

// Holds a handle and closes it.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void reset() {
    Handle closing(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// Programs of the console, avrdude among them, write in the ANSI code page;
// the pieces come as UTF-8. A lead byte of a double-byte character that ends
// a piece waits for the next.
class AnsiToUtf8 {
 public:
  std::string Convert(std::string_view bytes) {
    held_.append(bytes);
    std::size_t whole = held_.size();
    if (whole > 0 && IsDBCSLeadByte(static_cast<BYTE>(held_.back())) != 0) {
      --whole;
    }
    std::string utf8;
    if (whole > 0) {
      const int size =
          MultiByteToWideChar(CP_ACP, 0, held_.data(), static_cast<int>(whole), nullptr, 0);
      std::wstring wide(static_cast<std::size_t>(size), L'\0');
      MultiByteToWideChar(CP_ACP, 0, held_.data(), static_cast<int>(whole), wide.data(), size);
      utf8 = Utf8FromWide(wide);
    }
    held_.erase(0, whole);
    return utf8;
  }

 private:
  std::string held_;
};

}  // namespace

CapturedRun RunCaptured(const RunRequest& request,
                        const std::function<void(std::string_view)>& onOutput,
                        const Deadline& deadline) {
  if (!request.extraEnv.empty()) {
    throw std::logic_error("RunCaptured: extraEnv is for POSIX systems");
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle readEnd;
  Handle writeEnd;
  if (CreatePipe(readEnd.out(), writeEnd.out(), &inherited, 0) == 0 ||
      SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0) == 0) {
    throw std::runtime_error("CreatePipe: " + SystemMessage(GetLastError()));
  }
  const Handle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing.get();
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();
  std::wstring commandLine = QuotedCommandLine(request.argv);
  const std::wstring program = WideFromUtf8(request.program);
  const std::wstring folder = WideFromUtf8(request.workingDirectory);
  PROCESS_INFORMATION process{};
  CapturedRun run;
  // No console of its own: from the window, none would open either.
  if (CreateProcessW(program.empty() ? nullptr : program.c_str(), commandLine.data(), nullptr,
                     nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup, &process) == 0) {
    const DWORD error = GetLastError();
    run.notFound = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    run.startError = SystemMessage(error);
    return run;
  }
  run.started = true;
  const Handle child(process.hProcess);
  CloseHandle(process.hThread);
  writeEnd.reset();  // the pipe breaks once the program's own copy is gone

  AnsiToUtf8 text;
  char chunk[512];
  for (;;) {
    if (!run.stopped && deadline && Clock::now() >= deadline()) {
      TerminateProcess(child.get(), 1);
      run.stopped = true;
    }
    DWORD waiting = 0;
    if (PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &waiting, nullptr) == 0) {
      break;  // broken: the program has ended and all it wrote is read
    }
    if (waiting == 0) {
      WaitForSingleObject(child.get(), kLookAgainMs);
      continue;
    }
    DWORD got = 0;
    if (ReadFile(readEnd.get(), chunk, std::min<DWORD>(waiting, sizeof chunk), &got, nullptr) ==
            0 ||
        got == 0) {
      break;
    }
    const std::string piece = text.Convert(std::string_view(chunk, got));
    run.output += piece;
    if (onOutput && !piece.empty()) {
      onOutput(piece);
    }
  }
  WaitForSingleObject(child.get(), INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.get(), &status);
  run.exitStatus = static_cast<int>(status);
  return run;
}

}  // namespace brenvale::upload
