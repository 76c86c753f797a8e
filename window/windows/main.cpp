#include <exception>
#include <string>

#include "form1_window.h"
#include "port_claim.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  try {
    brenvale::Form1Window form1(instance);
    if (!form1.Load()) {
      return 1;
    }
    // While it holds COM4: for the sketch loader to see, until the end.
    brenvale::ClaimPort(L"COM4", "Brenvale (PID " + std::to_string(GetCurrentProcessId()) + ")",
                        nullptr);
    form1.Show(showCommand);
    return brenvale::ReleaseSerialLine(form1.SerialComponent(), form1.RunMessageLoop());
  } catch (const std::exception& error) {
    brenvale::ReportError(error);  // the window could not be made
    return 1;
  }
}
