// Starts a Windows program and measures the time until its window with the
// given caption is visible, then its working set once it has settled, and
// closes it through its frame:
//   startup_timer CAPTION PROGRAM.exe
// prints "<microseconds> <working set KiB>".
#include <windows.h>
// after windows.h, whose types it uses
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int wmain(int argc, wchar_t* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_timer CAPTION PROGRAM\n");
    return 2;
  }
  std::wstring command = L"\"" + std::wstring(argv[2]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "cannot start the program\n");
    return 1;
  }
  HWND window = nullptr;
  while (Clock::now() - start < std::chrono::seconds(30)) {
    window = FindWindowW(nullptr, argv[1]);
    if (window != nullptr && IsWindowVisible(window)) {
      break;
    }
    window = nullptr;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
  if (window != nullptr) {
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (window == nullptr) {
    std::fprintf(stderr, "no window within 30 s\n");
    return 1;
  }
  std::printf("%lld %llu\n", static_cast<long long>(micros),
              static_cast<unsigned long long>(memory.WorkingSetSize / 1024));
  return 0;
}
