// avrdude into a job of its own where the job refuses it, as Windows 7
// refuses any process born in another job. Jobs nest under Wine, as on
// Windows 8 and later, but a job nested in another job than the one a
// process was born in refuses it: that is the refusal here. This test puts
// itself in a job that lets its processes break away, as Windows 7's
// Program Compatibility Assistant does, and its program is stdin_child.exe,
// beside it.
#include "job_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_folder.h"

namespace brenvale::upload {
namespace {

bool InJob(HANDLE process, HANDLE job) {
  BOOL in = FALSE;
  return IsProcessInJob(process, job, &in) != 0 && in != FALSE;
}

// stdin_child.exe, waiting, created suspended with these flags.
bool CreateWaiting(DWORD flags, PROCESS_INFORMATION& process) {
  const std::wstring program = ProgramFolder() + L"\\stdin_child.exe";
  std::wstring commandLine = L"stdin_child never";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | flags, nullptr, nullptr, &startup, &process) != 0;
}

TEST(JobStartTest, AProcessThatTheJobRefusesIsCreatedOutsideThisProgramsJobOrRunsUncontained) {
  const HANDLE own = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  ASSERT_NE(own, nullptr);
  ASSERT_NE(SetInformationJobObject(own, JobObjectExtendedLimitInformation, &limits, sizeof limits),
            0);
  if (AssignProcessToJobObject(own, GetCurrentProcess()) == 0) {
    GTEST_SKIP() << "this test cannot go into a job of its own";
  }
  const struct {
    const char* name;
    bool breakawayAllowed;  // else creating with CREATE_BREAKAWAY_FROM_JOB fails, as Windows does
    JobStart start;
  } cases[] = {
      {"breakaway allowed", true, JobStart::kInside},
      {"breakaway refused", false, JobStart::kOutside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The job, nested in another by a process that broke away from this
    // test's job.
    const HANDLE other = KillOnCloseJob();
    const HANDLE job = KillOnCloseJob();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(job, nullptr);
    PROCESS_INFORMATION first{};
    ASSERT_TRUE(CreateWaiting(CREATE_BREAKAWAY_FROM_JOB, first)) << "nothing breaks away here";
    ASSERT_NE(AssignProcessToJobObject(other, first.hProcess), 0);
    ASSERT_NE(AssignProcessToJobObject(job, first.hProcess), 0);
    std::vector<DWORD> asked;
    const CreateSuspended create = [&](DWORD extraFlags, PROCESS_INFORMATION& process) {
      asked.push_back(extraFlags);
      if (extraFlags != 0 && !c.breakawayAllowed) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
      }
      return CreateWaiting(extraFlags, process);
    };
    PROCESS_INFORMATION process{};
    EXPECT_EQ(StartInJob(job, create, process), c.start);
    EXPECT_EQ(asked, (std::vector<DWORD>{0, CREATE_BREAKAWAY_FROM_JOB}));
    EXPECT_EQ(InJob(process.hProcess, job), c.start == JobStart::kInside);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the process that is to run has ended";
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    TerminateJobObject(job, 1);
    CloseHandle(first.hThread);
    CloseHandle(first.hProcess);
    CloseHandle(job);
    CloseHandle(other);
  }
}

}  // namespace
}  // namespace brenvale::upload
