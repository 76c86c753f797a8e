#pragma once

// Small system files (sysfs, /proc) read through stdio rather than a C++
// stream, whose first use sets up the C++ locale: a third of a megabyte more
// for the loader's window.
#include <filesystem>
#include <string>

namespace brenvale {

// The file's text up to its first `end`, or to its end; empty if it cannot
// be read.
std::string FirstLine(const std::filesystem::path& file, char end = '\n');

}  // namespace brenvale
