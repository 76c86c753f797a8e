#include <gtest/gtest.h>

#include "qt_application.h"

// The widgets as the program shows them: its style, and Qt's own texts in
// Italian.
int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  const auto app = brenvale::StartApplication(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
