#pragma once

#include "windows_api.h"

namespace brenvale {

// A function of a loaded DLL by its name, as the type it has there; nullptr
// where the DLL (or a null module) has none. For the calls that not every
// Windows has, and for DLLs loaded only when needed.
template <typename Function>
Function SystemCall(HMODULE library, const char* name) {
  if (library == nullptr) {
    return nullptr;
  }
  // void (*)() stands for any function, for GCC's -Wcast-function-type too.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

}  // namespace brenvale
