#pragma once

// TaskDialogIndirect, which only version 6 of the common controls has, the
// one that each exe's manifest asks for: looked up at run time, so that an
// exe started without its manifest shows a message box instead of failing
// to start. nullptr where it is missing.
#include <commctrl.h>

#include "system_call.h"

namespace brenvale {

using TaskDialogCall = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

inline TaskDialogCall TaskDialogFunction() {
  return SystemCall<TaskDialogCall>(LoadLibraryW(L"comctl32.dll"), "TaskDialogIndirect");
}

}  // namespace brenvale
