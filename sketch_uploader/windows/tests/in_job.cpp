// Runs a program inside a job object, as a task scheduler, a terminal or a
// school's management tool may start the loader, and ends with its status:
//   in_job [--breakaway-ok] PROGRAM [ARGUMENT...]
// With --breakaway-ok the job lets its processes be started outside it.
// Once the program has ended it names the programs that the job held while
// it ran, "in_job: nel job avrdude.exe brenvale-carica-sketch.exe": the
// program, and those it started inside the job, even in a job of their own
// within it (looked at every 20 ms).
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "command_line.h"
#include "system_message.h"
#include "windows_api.h"
// After windows.h.
#include <shellapi.h>

namespace {

std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; argv != nullptr && i < count; ++i) {
    arguments.push_back(brenvale::Utf8FromWide(argv[i]));
  }
  LocalFree(static_cast<HLOCAL>(argv));
  return arguments;
}

// The names of the programs that the job holds now.
void AddNames(HANDLE job, std::set<std::string>& names) {
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[64];
  } ids{};
  ids.list.NumberOfAssignedProcesses = 65;
  if (QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr) == 0) {
    return;
  }
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                       static_cast<DWORD>(ids.list.ProcessIdList[i]));
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    if (process != nullptr && QueryFullProcessImageNameW(process, 0, path, &size) != 0) {
      const std::wstring name(path, size);
      names.insert(brenvale::Utf8FromWide(name.substr(name.find_last_of(L"\\/") + 1)));
    }
    if (process != nullptr) {
      CloseHandle(process);
    }
  }
}

}  // namespace

int wmain() {
  std::vector<std::string> arguments = Arguments();
  const bool breakawayOk = !arguments.empty() && arguments.front() == "--breakaway-ok";
  if (breakawayOk) {
    arguments.erase(arguments.begin());
  }
  if (arguments.empty()) {
    std::fputs("uso: in_job [--breakaway-ok] PROGRAMMA [ARGOMENTO...]\n", stderr);
    return 2;
  }
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | (breakawayOk ? JOB_OBJECT_LIMIT_BREAKAWAY_OK : 0);
  if (job == nullptr || SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                                sizeof limits) == 0) {
    std::fputs("in_job: CreateJobObject non riuscito\n", stderr);
    return 3;
  }
  std::wstring commandLine = brenvale::upload::QuotedCommandLine(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                     nullptr, &startup, &started) == 0 ||
      AssignProcessToJobObject(job, started.hProcess) == 0) {
    std::fprintf(stderr, "in_job: %s\n", brenvale::SystemMessage(GetLastError()).c_str());
    return 3;
  }
  ResumeThread(started.hThread);
  std::set<std::string> names;
  do {
    AddNames(job, names);
  } while (WaitForSingleObject(started.hProcess, 20) == WAIT_TIMEOUT);
  DWORD status = 1;
  GetExitCodeProcess(started.hProcess, &status);
  std::string said = "in_job: nel job";
  for (const std::string& name : names) {
    said += " " + name;
  }
  std::printf("%s\n", said.c_str());
  return static_cast<int>(status);
}
