// The tool puts the dimmer sketch on the emulated Uno through Optiboot, as a
// user runs it; then the program's window, worked as a user would, sets the
// duty of pin 9 on the board.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "child_process.h"
#include "emulator_process.h"
#include "uploader_run.h"
#include "x11_user.h"

namespace brenvale::testing {
namespace {

using namespace std::chrono_literals;
using uno::testing::EmulatorProcess;
using uno::testing::PwmLine;

void PrintForTheLog(const std::string& what, const ToolRun& run) {
  std::printf("  %s (uscita %d):\n%s\n", what.c_str(), run.status, run.output.c_str());
}

TEST(SketchUploadTest, ABlankBoardTakesTheSketchAndThenObeysTheWindow) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");

  // As the user runs it: no options, the board on COM4.
  const ToolRun upload = RunToEnd({BRENVALE_WITH_COM4, board.PortPath(), UploaderUnderTest()});
  PrintForTheLog("brenvale-carica-sketch", upload);
  ASSERT_EQ(upload.status, 0);
  EXPECT_NE(upload.output.find("Carico lo sketch dimmer sulla scheda collegata a /dev/COM4, a "
                               "115200 baud..."),
            std::string::npos);
  EXPECT_NE(upload.output.find("Scrittura dello sketch: 100%"), std::string::npos);
  EXPECT_NE(upload.output.find("Verifica: 100%"), std::string::npos);
  EXPECT_NE(upload.output.find("Fatto in "), std::string::npos);
  EXPECT_NE(board.WaitFor("Sketch caricato dal bootloader: ", 5s), "");
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 1s), PwmLine(0));  // the uploaded sketch's setup

  ChildProcess program({BRENVALE_WITH_COM4, board.PortPath(), ProgramUnderTest()});
  const std::string window = FindWindow(kMainTitle);
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");  // the program's open restarts it
  Type(window, "128");
  Click(window, "Command1");
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 5s), PwmLine(0));
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 5s), PwmLine(128));
  Click(window, "Command2");
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 5s), PwmLine(0));
  Click(window, "Command3");
  EXPECT_EQ(program.Exit(10s), 0);
  for (const std::string& line : board.seen) {
    std::printf("  | %s\n", line.c_str());
  }
}

TEST(SketchUploadTest, ASecondUploadOverARunningSketchFindsTheUnoInThePortListing) {
  EmulatorProcess board;
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  const SysfsFixture sysfs({"ttyS0", "ttyACM0"});

  const ToolRun upload = RunWithSysfs(sysfs.Root(), board.PortPath(), {UploaderUnderTest()});
  PrintForTheLog("brenvale-carica-sketch, senza COM4", upload);
  ASSERT_EQ(upload.status, 0);
  EXPECT_NE(upload.output.find("sulla scheda collegata a /dev/ttyACM0 (Arduino Uno)"),
            std::string::npos);
  EXPECT_NE(upload.output.find("Brenvale usa COM4"), std::string::npos);
  EXPECT_NE(board.WaitFor("Porta aperta", 5s), "");
  EXPECT_NE(board.WaitFor("Sketch caricato dal bootloader: ", 5s), "");
  EXPECT_NE(board.WaitFor("Sketch avviato", 5s), "");
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 1s), PwmLine(0));
}

}  // namespace
}  // namespace brenvale::testing
