#include "captured_run.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "command_line.h"
#include "job_start.h"
#include "system_message.h"
#include "windows_api.h"

namespace brenvale::upload {
namespace {

// How long a look at the program's end waits while its output is quiet.
constexpr DWORD kLookAgainMs = 10;
// How long a stopped program may take to be gone.
constexpr auto kEndWithin = std::chrono::seconds(5);
// How long the thread that gives a program its stdin may take to end once
// the program has.
constexpr DWORD kFeedEndsWithinMs = 1000;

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
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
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

// The started program, to its end: ended and waited for (within a bound)
// however the run ends, an exception included. Contained, it runs in a job
// object that the system ends, with all in it, once the job's last handle,
// this program's, is closed.
class Child {
 public:
  Child(HANDLE process, HANDLE job) : process_(process), job_(job) {}
  ~Child() {
    if (!done_) {
      End();
      WaitAtMost(kEndWithin);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void End() const {
    if (job_.get() != nullptr) {
      TerminateJobObject(job_.get(), 1);
    } else {
      TerminateProcess(process_.get(), 1);
    }
  }
  // Whether it has ended; once it has, whatever it left in its job is ended.
  bool Ended() {
    if (!ended_ && WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) {
      ended_ = true;
      if (job_.get() != nullptr) {
        TerminateJobObject(job_.get(), 1);
      }
    }
    return ended_;
  }
  void Wait(DWORD milliseconds) const { WaitForSingleObject(process_.get(), milliseconds); }
  void WaitAtMost(Clock::duration bound) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bound).count();
    Wait(static_cast<DWORD>(ms));
    Ended();
  }
  void Done() { done_ = true; }
  // Its exit code; 1 for one that would not end.
  int ExitStatus() const {
    DWORD status = 1;
    if (!ended_ || GetExitCodeProcess(process_.get(), &status) == 0 || status == STILL_ACTIVE) {
      return 1;
    }
    return static_cast<int>(status);
  }

 private:
  Handle process_;
  Handle job_;
  bool ended_ = false;
  bool done_ = false;
};

// What a feeding thread gives the pipe, and the pipe's write end: its own,
// so that it may outlive the run should a program left behind hold the pipe.
struct FeedWork {
  HANDLE pipe;
  std::string bytes;
};

DWORD WINAPI GiveAll(void* param) {
  const std::unique_ptr<FeedWork> work(static_cast<FeedWork*>(param));
  std::string_view left = work->bytes;
  while (!left.empty()) {
    DWORD wrote = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(left.size(), 1 << 16));
    if (WriteFile(work->pipe, left.data(), size, &wrote, nullptr) == 0) {
      break;  // the program has closed its stdin, or has ended
    }
    left.remove_prefix(wrote);
  }
  CloseHandle(work->pipe);
  return 0;
}

// The program's stdin, given on a thread of its own: an anonymous pipe
// cannot be written without waiting for its reader, and the output must be
// read meanwhile.
class Feed {
 public:
  Feed() = default;
  ~Feed() { Stop(); }
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  // Gives the bytes to the pipe's write end, which it takes.
  void Start(HANDLE writeEnd, const std::string& bytes) {
    auto work = std::make_unique<FeedWork>(FeedWork{writeEnd, bytes});
    thread_ = CreateThread(nullptr, 0, GiveAll, work.get(), 0, nullptr);
    if (thread_ == nullptr) {
      CloseHandle(writeEnd);
      throw std::runtime_error("CreateThread: " + SystemMessage(GetLastError()));
    }
    static_cast<void>(work.release());  // the thread's now, even if it has ended
  }
  // Once the program has ended its pipe breaks, and the thread ends; a
  // write that still waits (the pipe held by a program left behind) is
  // cancelled, within a bound.
  void Stop() {
    if (thread_ == nullptr) {
      return;
    }
    if (WaitForSingleObject(thread_, kFeedEndsWithinMs) == WAIT_TIMEOUT) {
      CancelSynchronousIo(thread_);
      WaitForSingleObject(thread_, kFeedEndsWithinMs);
    }
    CloseHandle(thread_);
    thread_ = nullptr;
  }

 private:
  HANDLE thread_ = nullptr;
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
  // Its stdin: a pipe for the input, or NUL for none.
  Handle stdinEnd;
  Handle inputEnd;
  if (request.input.empty()) {
    *stdinEnd.out() = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, OPEN_EXISTING, 0, nullptr);
  } else if (CreatePipe(stdinEnd.out(), inputEnd.out(), &inherited, 0) == 0 ||
             SetHandleInformation(inputEnd.get(), HANDLE_FLAG_INHERIT, 0) == 0) {
    throw std::runtime_error("CreatePipe: " + SystemMessage(GetLastError()));
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = stdinEnd.get();
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();
  std::wstring commandLine = QuotedCommandLine(request.argv);
  const std::wstring program = WideFromUtf8(request.program);
  const std::wstring folder = WideFromUtf8(request.workingDirectory);
  // A program run from a console shares it, which costs nothing; from the
  // window, which has none, it gets none either rather than one of its own.
  DWORD flags = GetConsoleWindow() != nullptr ? 0 : CREATE_NO_WINDOW;
  if (request.contained) {
    flags |= CREATE_SUSPENDED;
  }
  const CreateSuspended create = [&](DWORD extraFlags, PROCESS_INFORMATION& process) {
    return CreateProcessW(program.empty() ? nullptr : program.c_str(), commandLine.data(), nullptr,
                          nullptr, TRUE, flags | extraFlags, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process) != 0;
  };
  Handle job(request.contained ? KillOnCloseJob() : nullptr);
  PROCESS_INFORMATION process{};
  CapturedRun run;
  const JobStart start = StartInJob(job.get(), create, process);
  if (start == JobStart::kNotStarted) {
    const DWORD error = GetLastError();
    run.notFound = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    run.startError = SystemMessage(error);
    return run;
  }
  run.started = true;
  Feed feed;  // ended after the program, which the child ends first
  Child child(process.hProcess, start == JobStart::kInside ? job.release() : nullptr);
  if (request.contained) {
    ResumeThread(process.hThread);
  }
  CloseHandle(process.hThread);
  writeEnd.reset();  // the pipe breaks once the program's own copy is gone
  stdinEnd.reset();  // likewise its stdin's
  if (!request.input.empty()) {
    feed.Start(inputEnd.release(), request.input);
  }

  AnsiToUtf8 text;
  char chunk[512];
  Clock::time_point stoppedAt{};
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (!run.stopped && deadline && now >= deadline()) {
      child.End();
      run.stopped = true;
      stoppedAt = now;
    }
    const bool ended = child.Ended();
    DWORD waiting = 0;
    // Broken: the program, and all that held the pipe, are gone.
    const bool broken = PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &waiting, nullptr) == 0;
    if (broken || waiting == 0) {
      // Once it has ended, what it left in the pipe is all there is.
      if (ended || (run.stopped && now - stoppedAt > kEndWithin)) {
        break;
      }
      child.Wait(kLookAgainMs);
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
  child.Done();
  run.exitStatus = child.ExitStatus();
  feed.Stop();
  return run;
}

}  // namespace brenvale::upload
