// Runs the built program on an X server with COM4 on a pseudo-terminal, and
// works its window with the mouse and keyboard as a user would.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "form1_layout.h"
#include "pseudo_terminal.h"

// POSIX leaves this declaration to the program; handing it to posix_spawn gives the child the
// test's own environment.
extern char** environ;

namespace brenvale {
namespace {

using namespace std::chrono_literals;

// The output of a shell command, its last line break removed.
std::string Shell(const std::string& command) {
  // A command that prints nothing, or a pipe that does not open, gives an empty string: this is
  // how FindWindow tells that no window came.
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
      output += chunk;
    }
    ::pclose(pipe);
  }
  while (!output.empty() && output.back() == '\n') {
    output.pop_back();
  }
  return output;
}

// Owns the child from its launch until Exit reaps it; a child not reaped by then is killed and
// reaped when the object goes, also when an assertion ends the test early.
class Program {
 public:
  explicit Program(const std::string& com4) {
    // argv points into these strings, so they must stay unchanged until the spawn returns.
    std::vector<std::string> args{BRENVALE_WITH_COM4, com4, BRENVALE_EXECUTABLE};
    std::vector<char*> argv;
    for (auto& a : args) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status, or -1 if the program is still running after the wait.
  int Exit(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // A reaped pid may be given to another process; -1 keeps the destructor from killing that
        // one.
        pid_ = -1;
        // Death by a signal is kept apart from ordinary exits as shells do it: SIGKILL (9) gives
        // 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

// The visible window with exactly this title, waiting for it up to the limit.
std::string FindWindow(const std::string& title, int seconds = 30) {
  // --sync waits for a match, so timeout bounds the wait. The anchors keep "Brenvale" from
  // matching a title that merely contains it.
  return Shell("timeout " + std::to_string(seconds) +
               " xdotool search --sync --onlyvisible --name '^" + title +
               "$' 2>/dev/null | head -n1");
}

void Click(const std::string& window, std::string_view control) {
  const ControlSpec& spec = Form1Control(control);
  // Aims at the control's middle, taking the window to be drawn at 96 DPI: left 1440 and width 720
  // give 1800 twips, pixel 120.
  const int x = TwipsToPixels(spec.left + spec.width / 2, 96);
  const int y = TwipsToPixels(spec.top + spec.height / 2, 96);
  Shell("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " +
        std::to_string(y) + " click 1");
}

void Type(const std::string& window, const std::string& text) {
  Click(window, "Text1");
  // Clearing the box first makes the text replace the last entry; "12a" would otherwise join the
  // "128" before it. The text stands inside single quotes, so it must hold none.
  Shell("xdotool key --clearmodifiers ctrl+a BackSpace type --delay 30 '" + text + "'");
}

void AnswerMessageBox() {
  const std::string box = FindWindow("Brenvale", 10);
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_FALSE(box.empty()) << "no message box";
  Shell("xdotool windowfocus --sync " + box + " key Return");
}

const std::string kMainTitle = "Invia Duty Cycle a Arduino Uno";

TEST(BrenvaleProgramTest, SendsTheTypedDigitsRefusesBadEntriesResetsAndExits) {
  // Declared before the program, so destroyed after it: the line outlives its user.
  testing::PseudoTerminal board;
  Program brenvale(board.SlavePath());
  const std::string window = FindWindow(kMainTitle);
  ASSERT_FALSE(window.empty()) << "the window did not appear";

  Type(window, "128");
  Click(window, "Command1");
  EXPECT_EQ(board.Read(3, 5000ms), "128");

  Type(window, "12a");
  Click(window, "Command1");
  AnswerMessageBox();
  // Silence shows that not even the valid "12" at the front of the entry went out.
  EXPECT_EQ(board.ReadUntilQuiet(200ms), "");

  Click(window, "Command2");
  EXPECT_EQ(board.Read(1, 5000ms), "0");

  Click(window, "Command3");
  EXPECT_EQ(brenvale.Exit(10s), 0);
  EXPECT_EQ(board.ReadUntilQuiet(200ms), "");
}

TEST(BrenvaleProgramTest, WithoutCom4TheErrorIsReportedNoWindowOpensAndTheExitFails) {
  Program brenvale("--missing");
  AnswerMessageBox();
  EXPECT_NE(brenvale.Exit(10s), 0);
  // With no window to find, the search runs its whole limit, hence 1 s in place of the default 30.
  EXPECT_EQ(FindWindow(kMainTitle, 1), "");
}

}  // namespace
}  // namespace brenvale
