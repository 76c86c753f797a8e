#pragma once

#include <string>

#include "win32.h"

namespace brenvale {

// The report of a COM4 that does not exist, in one task dialog: the error
// and its advice, and a button for what can be done at once. Where a port
// looks like the board, "Imposta la scheda su COM4" starts the helper beside
// the program, elevated with the user's consent, and once it has made the
// board COM4 starts Brenvale again; elsewhere "Apri Gestione dispositivi"
// opens it and leaves the report open, for its steps. False where the
// system shows no task dialog: then nothing was shown.
bool ReportMissingCom4(const std::wstring& text, HWND owner);

}  // namespace brenvale
