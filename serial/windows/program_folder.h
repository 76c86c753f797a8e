#pragma once

#include <string>

namespace brenvale {

// The running exe's full path, however long; empty where the system does
// not say.
std::wstring ProgramPath();

// The folder of the running exe, without a backslash at its end (the
// unpacked zip or the installed folder, where its companions stand);
// empty where the system does not say.
std::wstring ProgramFolder();

}  // namespace brenvale
