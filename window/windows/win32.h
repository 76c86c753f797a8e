#pragma once

// What this front end adds to the Windows headers.
#include <string>
#include <string_view>

#include "system_message.h"  // WideFromUtf8
#include "windows_api.h"

namespace brenvale {

// UTF-16 as the Windows API takes it; wchar_t is 16 bits wide on Windows.
inline std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

// The window that message boxes belong to, and that they disable while they
// show; none before it exists.
void SetMessageOwner(HWND owner);

}  // namespace brenvale
