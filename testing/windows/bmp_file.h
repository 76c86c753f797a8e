#pragma once

// What a window shows, saved as a picture, for the tools that take the
// screenshots of the README.
#include <string>

#include "windows_api.h"

namespace brenvale::testing {

// Saves the rectangle of what the device context shows, in its own
// coordinates, as a 24-bit BMP file; false where the copy or the file fails.
bool SaveAsBmp(HDC shown, const RECT& area, const std::wstring& file);

}  // namespace brenvale::testing
