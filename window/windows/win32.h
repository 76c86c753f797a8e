#pragma once

// The one way this front end includes the Windows headers.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "system_message.h"  // WideFromUtf8

namespace brenvale {

// UTF-16 as the Windows API takes it; wchar_t is 16 bits wide on Windows.
inline std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

// The window that message boxes belong to, and that they disable while they
// show; none before it exists.
void SetMessageOwner(HWND owner);

}  // namespace brenvale
