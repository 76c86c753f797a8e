// Running a program to its end: contained, it leaves nothing behind and
// nothing it leaves holds the run; a deadline that moves is taken as it is;
// its stdin is given while its output is read, whatever it makes of it.
#include "captured_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "running_programs.h"

namespace brenvale::upload {
namespace {

using namespace std::chrono_literals;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// An avrdude that forks: it leaves a sleep that holds its output.
const std::vector<std::string> kForking{"sh", "-c", "sleep 47 & echo started; exit 3"};
const std::string kStraggler = std::string("sleep") + '\0' + "47" + '\0';

TEST(CapturedRunTest, AContainedProgramThatForksEndsWithItsEndAndTakesItsChildren) {
  const Clock::time_point start = Clock::now();
  const CapturedRun run = RunCaptured({.argv = kForking,
                                       .program = {},
                                       .workingDirectory = {},
                                       .extraEnv = {},
                                       .contained = true,
                                       .input = {}});
  std::printf("  fine dopo %.2f s\n", SecondsSince(start));
  EXPECT_LT(SecondsSince(start), 2.0);
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.output, "started\n");
  EXPECT_TRUE(testing::GoneWithin(kStraggler, 5s));
}

TEST(CapturedRunTest, AThrowingOutputCallbackStillEndsAndWaitsForTheProgram) {
  const Clock::time_point start = Clock::now();
  EXPECT_THROW(RunCaptured({.argv = {"sh", "-c", "echo started; exec sleep 48"},
                            .program = {},
                            .workingDirectory = {},
                            .extraEnv = {},
                            .contained = true,
                            .input = {}},
                           [](std::string_view) { throw std::runtime_error("callback"); }),
               std::runtime_error);
  EXPECT_LT(SecondsSince(start), 2.0);
  EXPECT_FALSE(testing::Running(std::string("sleep") + '\0' + "48" + '\0'));
}

// A stop that comes between two looks at the deadline: the deadline is far
// off at the first and Clock::time_point::min() at the next. Run under
// UBSan in the sanitizer build.
TEST(CapturedRunTest, ADeadlineThatTurnsToMinBetweenLooksStopsTheRun) {
  int looks = 0;
  const Clock::time_point start = Clock::now();
  const CapturedRun run = RunCaptured(
      {.argv = {"sleep", "49"},
       .program = {},
       .workingDirectory = {},
       .extraEnv = {},
       .contained = true,
       .input = {}},
      {}, [&looks] { return ++looks % 2 == 1 ? Clock::now() + 1h : Clock::time_point::min(); });
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.exitStatus, 128 + 9);
  EXPECT_LT(SecondsSince(start), 2.0);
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

// A program that reads all, one that reads nothing and ends, one that
// closes its stdin half read, one that reads late: none holds the run, and
// none ends this program with a SIGPIPE.
TEST(CapturedRunTest, TheInputIsGivenAsTheProgramTakesItAndDroppedOnceItNoLongerDoes) {
  const struct {
    std::vector<std::string> argv;
    int status;
    std::string output;
  } cases[] = {
      {{"cat"}, 0, kInput},
      {{"sh", "-c", "exit 4"}, 4, ""},
      {{"sh", "-c", "head -c 100000 >/dev/null; exec 0<&-; echo closed"}, 0, "closed\n"},
      {{"sh", "-c", "sleep 0.3; wc -c"}, 0, std::to_string(kInput.size()) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.back());
    const Clock::time_point start = Clock::now();
    const CapturedRun run = RunCaptured({.argv = c.argv,
                                         .program = {},
                                         .workingDirectory = {},
                                         .extraEnv = {},
                                         .contained = true,
                                         .input = kInput});
    std::printf("  %s: %.2f s\n", c.argv.back().c_str(), SecondsSince(start));
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.output.size(), c.output.size());
    EXPECT_TRUE(run.output == c.output);
  }
}

// A program that never takes its input and never ends is stopped at the
// deadline, and the run ends within its bound.
TEST(CapturedRunTest, AProgramThatNeverTakesItsInputIsStoppedAtTheDeadline) {
  const Clock::time_point start = Clock::now();
  const CapturedRun run = RunCaptured({.argv = {"sleep", "50"},
                                       .program = {},
                                       .workingDirectory = {},
                                       .extraEnv = {},
                                       .contained = true,
                                       .input = kInput},
                                      {}, [start] { return start + 200ms; });
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.exitStatus, 128 + 9);
  EXPECT_LT(SecondsSince(start), 2.0);
}

}  // namespace
}  // namespace brenvale::upload
