#pragma once

#include <string>

#include "port_advice.h"
#include "win32.h"
// clang-format off
#include <shellapi.h>
// clang-format on

namespace brenvale {

// A port's report in one task dialog: what is wrong as its main
// instruction, what to do as its content, the details in its expandable
// part, and "Chiudi". For a COM4 that does not exist, a button for what can
// be done at once: where a port looks like the board, "Assegna COM4 alla
// scheda" starts the helper beside the program, elevated with the user's
// consent, and once it has made the board COM4 starts Brenvale again;
// elsewhere "Apri Gestione dispositivi" opens it and leaves the report open,
// for its steps. False where the system shows no task dialog: then nothing
// was shown.
bool ShowPortReport(const PortReport& report, bool missingCom4, HWND owner);

using ShellExecuteExCall = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);

// Starts the helper through shellExecute, elevated, to make the board of
// this instance id COM4, and once it has, Brenvale again; true then. Where
// the user declines Windows' consent prompt, a report says that COM4 was
// not set and how to try again.
bool SetBoardToCom4(const std::wstring& helper, const std::string& device,
                    ShellExecuteExCall shellExecute);

}  // namespace brenvale
