#pragma once

#include <string>

#include "setupapi_include.h"

namespace brenvale::com4_setup {

// For the helper's first line: limits the DLL search to System32. Where the
// system cannot (Windows 7 SP1 without KB2533623), the helper's own folder
// stays first in the search, and running elevated from there is safe only
// if no one but the system's own accounts may write there (an install for
// all users in "Programmi"). Returns the refusal to tell where it is not
// safe, "" where the helper may go on.
std::wstring LimitDllSearch(const std::wstring& folder);

// Whether what the descriptor guards may be written, or its guard rewritten,
// by an account other than SYSTEM, the Administrators group and
// TrustedInstaller: by its owner, or by an entry of its DACL that grants
// writing files, GENERIC_WRITE, GENERIC_ALL, WRITE_DAC or WRITE_OWNER to
// another account (entries only for what it holds are left aside, and deny
// entries are not counted on). A missing DACL lets everyone write.
bool WritableByOthersThanAdministrators(PSECURITY_DESCRIPTOR descriptor);

}  // namespace brenvale::com4_setup
