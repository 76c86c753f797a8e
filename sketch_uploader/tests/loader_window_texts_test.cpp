// What the loader's window says of the loader's own reports: every way of
// running the command by hand is left out, and the window's own way said.
#include <gtest/gtest.h>

#include <string>

#include "board_search.h"
#include "loader_panel.h"
#include "upload_failure.h"
#include "upload_report.h"

namespace brenvale::upload {
namespace {

const std::string kChooseAnother =
    "Se la scheda è su un'altra porta, sceglila nella lista \"Porta\" e premi di nuovo "
    "\"Carica\".";

TEST(LoaderWindowTextsTest, ReportsThatNameTheCommandLeaveItOutAndSayTheWindowsWay) {
  struct Case {
    const char* what;
    std::string report;
  };
  const Case cases[] = {
      {"a board that never answers",
       AvrdudeFailureReport({.output = "avrdude: stk500_recv(): programmer is not responding\n",
                             .exitStatus = 1,
                             .stopped = true,
                             .stoppedBeforeTheBoard = true},
                            "COM3", 115200)},
      {"a made-up line and its announcement",
       "Caricamento non riuscito.\nUn Arduino Nano usa 57600 baud: prova\n"
       "    brenvale-carica-sketch --porta COM3 --baud 57600\nMessaggi di avrdude:"},
  };
  for (const Case& c : cases) {
    const std::string shown = ForTheWindow(c.report);
    EXPECT_EQ(shown.find("--"), std::string::npos) << c.what << ":\n" << shown;
    EXPECT_EQ(shown.find("brenvale-carica-sketch"), std::string::npos) << c.what << ":\n" << shown;
    EXPECT_NE(shown.find(kChooseAnother), std::string::npos) << c.what << ":\n" << shown;
  }
  EXPECT_EQ(ForTheWindow(cases[1].report),
            "Caricamento non riuscito.\nMessaggi di avrdude:\n" + kChooseAnother);
}

TEST(LoaderWindowTextsTest, AReportWithoutTheCommandStaysAsItIs) {
  for (const std::string report : {"", "Fatto in 2,5 s: lo sketch dimmer è sulla scheda.",
                                   "Riga uno\nRiga con un trattino - e -- staccati\n"}) {
    EXPECT_EQ(ForTheWindow(report), report);
  }
}

}  // namespace
}  // namespace brenvale::upload
