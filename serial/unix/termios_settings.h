#pragma once

#include <termios.h>

#include <string>

#include "line_settings.h"

namespace brenvale {

// The raw-mode terminal settings for a line framed as given: every byte passes
// untouched, no flow control, modem lines ignored. Leaves fields that have
// nothing to do with framing, such as HUPCL, as they were. Returns an empty
// reason on success, else why the system cannot frame the line so.
std::string MakeRawSettings(const LineSettings& settings, termios& tio);

// Why the settings read back from the device differ from those applied, or
// an empty string when they agree.
std::string CompareSettings(const termios& wanted, const termios& actual);

}  // namespace brenvale
