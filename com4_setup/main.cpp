#include "setupapi_include.h"
// clang-format off
#include <shellapi.h>
// clang-format on

#include <vector>

#include "com4_setup.h"
#include "newer_windows.h"
#include "system_message.h"

// brenvale-imposta-com4.exe [INSTANCE-ID]: makes the Arduino board COM4.
// Brenvale's error report starts it, elevated, where COM4 is missing.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // First of all: this runs elevated from a folder that its user may write,
  // so no DLL put beside it may be loaded from here on.
  brenvale::RestrictDllSearchToSystem32();

  using namespace brenvale::com4_setup;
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
    prompts.Refused(L"Impostazione di COM4 non riuscita: " +
                    brenvale::WideFromUtf8(failure.what()) + L".");
    return static_cast<int>(kRefused);
  }
}
