#pragma once

// The one way the helper includes the Windows and SetupAPI headers.
#include "windows_api.h"
// clang-format off
#include <setupapi.h>
#include <cfgmgr32.h>
#include <devguid.h>
// clang-format on
