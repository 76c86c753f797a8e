// brenvale-carica-sketch-finestra.exe: the sketch loader's window, for those
// who start programs from the Start menu.
#include <exception>

#include "loader_window.h"
#include "system_message.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  try {
    brenvale::upload::LoaderWindow window(instance);
    window.Show(showCommand);
    return window.RunMessageLoop();
  } catch (const std::exception& error) {
    MessageBoxW(nullptr, brenvale::WideFromUtf8(error.what()).c_str(),
                L"Carica lo sketch su Arduino", MB_OK | MB_ICONERROR);
    return 1;
  }
}
