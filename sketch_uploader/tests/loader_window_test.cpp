// The loader's window, started as from the menu and worked with the mouse as
// a user would: it puts the sketch on the blank emulated Uno; then the
// program's window sets the duty of pin 9.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "emulator_process.h"
#include "loader_window_layout.h"
#include "uploader_run.h"
#include "x11_user.h"

namespace brenvale::testing {
namespace {

using namespace std::chrono_literals;
using uno::testing::EmulatorProcess;
using uno::testing::PwmLine;

void Press(const std::string& window, std::string_view button) {
  const upload::LoaderControl& layout = upload::LoaderControlNamed(button);
  ClickAt(window, layout.left + layout.width / 2, layout.top + layout.height / 2);
}

TEST(LoaderWindowTest, CaricaPutsTheSketchOnABlankBoardAndThenItObeysTheProgram) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");

  ChildProcess loader({BRENVALE_WITH_COM4, board.PortPath(), LoaderWindowUnderTest()});
  const std::string window = FindWindow(std::string(upload::LoaderWindowLayout().caption));
  ASSERT_FALSE(window.empty()) << "the loader's window did not appear";
  EXPECT_EQ(board.WaitFor("Porta aperta", 1s), "") << "looking for the board opened its port";
  Press(window, "Upload");
  EXPECT_NE(board.WaitFor("Sketch caricato dal bootloader: ", 10s), "");
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  Press(window, "Close");
  EXPECT_EQ(loader.Exit(10s), 0);

  ChildProcess program({BRENVALE_WITH_COM4, board.PortPath(), ProgramUnderTest()});
  const std::string form1 = FindWindow(kMainTitle);
  ASSERT_FALSE(form1.empty()) << "the program's window did not appear";
  ASSERT_NE(board.WaitFor("Sketch avviato", 5s), "");
  Type(form1, "128");
  Click(form1, "Command1");
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 5s), PwmLine(0));
  EXPECT_EQ(board.WaitFor("PWM pin 9: ", 5s), PwmLine(128));
  Click(form1, "Command3");
  EXPECT_EQ(program.Exit(10s), 0);
}

// Without a graphical session the window says that it is the one that
// needs it.
TEST(LoaderWindowTest, WithoutADisplayTheWindowNamesItselfAsTheProgramThatNeedsIt) {
  const ToolRun run = RunToEnd({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                "QT_QPA_PLATFORM", LoaderWindowUnderTest()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output.rfind("La finestra \"Carica lo sketch su Arduino\" di Brenvale ha bisogno "
                             "di una sessione grafica: aprila dal desktop, non da una console di "
                             "testo o da una connessione remota senza display.\n",
                             0),
            0u)
      << run.output;
}

}  // namespace
}  // namespace brenvale::testing
