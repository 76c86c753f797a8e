#include "setupapi_include.h"
// clang-format off
#include <shellapi.h>
// clang-format on

#include <vector>

#include "com4_setup.h"
#include "elevated_start.h"
#include "program_folder.h"
#include "system_message.h"

// brenvale-imposta-com4.exe [INSTANCE-ID]: makes the Arduino board COM4.
// Brenvale's error report starts it, elevated, where COM4 is missing.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace brenvale::com4_setup;
  // First of all, before any window: this runs elevated, so it goes no
  // further from a place that others than administrators may change.
  if (!LimitDllSearchAndTrustOwnPlace(brenvale::ProgramPath())) {
    return static_cast<int>(kUnsafePlace);
  }

  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::vector<std::wstring> arguments(argv != nullptr ? argv + 1 : nullptr,
                                            argv != nullptr ? argv + count : nullptr);
  LocalFree(static_cast<HLOCAL>(argv));
  MessageBoxPrompts prompts;
  try {
    SystemPortNumberSteps steps;
    return static_cast<int>(SetUpCom4(arguments, steps, prompts));
  } catch (const SetupFailure& failure) {
    prompts.Refused(FailedReport(failure));
    return static_cast<int>(kRefused);
  }
}
