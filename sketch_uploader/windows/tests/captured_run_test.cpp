// Running a program under Windows' rules: its stdin is given on a thread
// of its own while its output is read, whatever it makes of it, and a
// deadline stops it within its bound. The program is stdin_child.exe,
// beside this test.
#include "captured_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "program_folder.h"
#include "system_message.h"

namespace brenvale::upload {
namespace {

using namespace std::chrono_literals;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// More than a pipe holds, so that a program that echoes its input fills
// its output while its input is still being given.
const std::string kInput = [] {
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>('a' + i % 26);
  }
  return bytes;
}();

RunRequest Child(const std::string& mode) {
  const std::string program = Utf8FromWide(ProgramFolder() + L"\\stdin_child.exe");
  return {.argv = {"stdin_child", mode},
          .program = program,
          .workingDirectory = {},
          .extraEnv = {},
          .contained = true,
          .input = kInput};
}

TEST(CapturedRunTest, TheInputIsGivenAsTheProgramTakesItAndDroppedOnceItNoLongerDoes) {
  const struct {
    std::string mode;
    int status;
    std::string output;
  } cases[] = {
      {"echo", 0, kInput},
      {"none", 4, ""},
      {"half", 0, "closed\n"},
      {"late", 0, std::to_string(kInput.size()) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const Clock::time_point start = Clock::now();
    const CapturedRun run = RunCaptured(Child(c.mode));
    std::printf("  %s: %.2f s\n", c.mode.c_str(), SecondsSince(start));
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.output.size(), c.output.size());
    EXPECT_TRUE(run.output == c.output);
  }
}

TEST(CapturedRunTest, AProgramThatNeverTakesItsInputIsStoppedAtTheDeadline) {
  const Clock::time_point start = Clock::now();
  const CapturedRun run = RunCaptured(Child("never"), {}, [start] { return start + 200ms; });
  EXPECT_TRUE(run.stopped);
  EXPECT_LT(SecondsSince(start), 3.0);
}

}  // namespace
}  // namespace brenvale::upload
