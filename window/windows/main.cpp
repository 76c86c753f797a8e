#include <exception>

#include "form1_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  try {
    brenvale::Form1Window form1(instance);
    if (!form1.Load()) {
      return 1;
    }
    form1.Show(showCommand);
    return brenvale::ReleaseSerialLine(form1.SerialComponent(), form1.RunMessageLoop());
  } catch (const std::exception& error) {
    brenvale::ReportError(error);  // the window could not be made
    return 1;
  }
}
