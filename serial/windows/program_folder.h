#pragma once

#include <string>

namespace brenvale {

// The folder of the running exe, without a backslash at its end (the
// unpacked zip or the installed folder, where its companions stand);
// empty where the system does not say.
std::wstring ProgramFolder();

}  // namespace brenvale
