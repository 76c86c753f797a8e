#include "job_start.h"

namespace brenvale::upload {
namespace {

// How long a process that never ran may take to be gone.
constexpr DWORD kEndsWithinMs = 1000;

void EndUnrun(PROCESS_INFORMATION& process) {
  TerminateProcess(process.hProcess, 1);
  WaitForSingleObject(process.hProcess, kEndsWithinMs);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  process = {};
}

}  // namespace

HANDLE KillOnCloseJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) {
    return nullptr;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ==
      0) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// Windows before 8 puts no job inside another: where this program itself
// runs in a job (as the Program Compatibility Assistant, a task scheduler,
// a terminal or a school's management tool may start it), the process it
// creates is born in that job and AssignProcessToJobObject refuses it. It
// is then created again with CREATE_BREAKAWAY_FROM_JOB, outside that job,
// which Windows allows where the job lets its processes break away, and
// that one goes in; the first, which never ran, is ended. Failing that,
// the first runs uncontained. Where jobs nest (Windows 8 and later) the
// first goes in at once, and stays inside this program's job too.
JobStart StartInJob(HANDLE job, const CreateSuspended& create, PROCESS_INFORMATION& process) {
  if (!create(0, process)) {
    return JobStart::kNotStarted;
  }
  if (job == nullptr) {
    return JobStart::kOutside;
  }
  if (AssignProcessToJobObject(job, process.hProcess) != 0) {
    return JobStart::kInside;
  }
  PROCESS_INFORMATION brokenAway{};
  if (!create(CREATE_BREAKAWAY_FROM_JOB, brokenAway)) {
    return JobStart::kOutside;
  }
  if (AssignProcessToJobObject(job, brokenAway.hProcess) == 0) {
    EndUnrun(brokenAway);
    return JobStart::kOutside;
  }
  EndUnrun(process);
  process = brokenAway;
  return JobStart::kInside;
}

}  // namespace brenvale::upload
