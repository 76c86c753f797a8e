#pragma once

#include <string>

#include "administrators_only.h"
#include "port_advice.h"
#include "win32.h"
// clang-format off
#include <shellapi.h>
// clang-format on

namespace brenvale {

// A port's report in one task dialog: what is wrong as its main
// instruction, what to do as its content, the details in its expandable
// part, and "Chiudi", the default, so that Enter closes it as Esc does. For
// a COM4 that does not exist, a button for what can be done at once: where
// a port looks like the board and the helper is beside the program where
// only administrators may change it, "Assegna COM4 alla scheda" starts it,
// elevated with the user's consent, and once it has made the board COM4
// starts Brenvale again. Elsewhere "Apri Gestione dispositivi" opens it and
// leaves the report open, for its steps; where there is a board, the report
// says who can make it COM4 instead, and why Brenvale cannot (no helper, as
// in an install for one user, or one that others may change). The details
// name both installs where Windows lists one for all users and one for this
// user. False where the system shows no task dialog: then nothing was
// shown.
bool ShowPortReport(const PortReport& report, bool missingCom4, HWND owner);

using ShellExecuteExCall = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);

// Starts the helper through shellExecute, elevated, to make the board of
// this instance id COM4, and once it has, Brenvale again; true then. First
// it judges the helper's place by the guards that read gives: where others
// than administrators may change it, a report says so and nothing is
// started. Where the user declines Windows' consent prompt, a report says
// that COM4 was not set and how to try again.
bool SetBoardToCom4(const std::wstring& helper, const std::string& device,
                    ShellExecuteExCall shellExecute, const ReadGuard& read = ReadSystemGuard);

}  // namespace brenvale
