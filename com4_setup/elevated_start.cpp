#include "elevated_start.h"

#include "administrators_only.h"
#include "newer_windows.h"

namespace brenvale::com4_setup {

bool LimitDllSearchAndTrustOwnPlace(const std::wstring& exe) {
  // Without SetDefaultDllDirectories (Windows 7 SP1 without KB2533623) the
  // helper's own folder stays first in the search: that too is only safe
  // where no one else may write there, which is asked of every system.
  RestrictDllSearchToSystem32();
  return !exe.empty() && !FirstPartOpenToOthers(exe).has_value();
}

}  // namespace brenvale::com4_setup
