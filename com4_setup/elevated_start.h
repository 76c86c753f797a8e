#pragma once

#include <string>

namespace brenvale::com4_setup {

// The helper's first step, elevated: from here on DLLs load from System32
// alone (where the system can promise that), and it tells whether the
// helper may go on from where it is, exe: only where no one but SYSTEM, the
// Administrators group and TrustedInstaller may change its file, its folder
// or a folder above them (an install for all users in Program Files).
// Brenvale judges the same before it asks for an administrator's consent,
// and tells the user why it did not; so a refusal here only ends the
// helper, with kUnsafePlace.
bool LimitDllSearchAndTrustOwnPlace(const std::wstring& exe);

}  // namespace brenvale::com4_setup
