// Running a program to its end: contained, it leaves nothing behind and
// nothing it leaves holds the run; a deadline that moves is taken as it is.
#include "captured_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace brenvale::upload {
namespace {

using namespace std::chrono_literals;

// Whether a process runs with exactly this command line.
bool Running(const std::string& commandLine) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream file(entry.path() / "cmdline");
    std::string line;
    if (std::getline(file, line, '\n') && line == commandLine) {
      return true;
    }
  }
  return false;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// An avrdude that forks: it leaves a sleep that holds its output.
const std::vector<std::string> kForking{"sh", "-c", "sleep 47 & echo started; exit 3"};
const std::string kStraggler = std::string("sleep") + '\0' + "47" + '\0';

TEST(CapturedRunTest, AContainedProgramThatForksEndsWithItsEndAndTakesItsChildren) {
  const Clock::time_point start = Clock::now();
  const CapturedRun run = RunCaptured(
      {.argv = kForking, .program = {}, .workingDirectory = {}, .extraEnv = {}, .contained = true});
  std::printf("  fine dopo %.2f s\n", SecondsSince(start));
  EXPECT_LT(SecondsSince(start), 2.0);
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.output, "started\n");
  EXPECT_FALSE(Running(kStraggler));
}

TEST(CapturedRunTest, AThrowingOutputCallbackStillEndsAndWaitsForTheProgram) {
  const Clock::time_point start = Clock::now();
  EXPECT_THROW(RunCaptured({.argv = {"sh", "-c", "echo started; exec sleep 48"},
                            .program = {},
                            .workingDirectory = {},
                            .extraEnv = {},
                            .contained = true},
                           [](std::string_view) { throw std::runtime_error("callback"); }),
               std::runtime_error);
  EXPECT_LT(SecondsSince(start), 2.0);
  EXPECT_FALSE(Running(std::string("sleep") + '\0' + "48" + '\0'));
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
       .contained = true},
      {}, [&looks] { return ++looks % 2 == 1 ? Clock::now() + 1h : Clock::time_point::min(); });
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.exitStatus, 128 + 9);
  EXPECT_LT(SecondsSince(start), 2.0);
}

}  // namespace
}  // namespace brenvale::upload
