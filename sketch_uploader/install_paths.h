#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "port_advice.h"

// Where the loader finds the sketch and avrdude on this system:
// unix/install_paths.cpp and windows/install_paths.cpp.
namespace brenvale::upload {

struct LoaderFiles {
  // All UTF-8. avrdude's full path; empty for "avrdude" on PATH.
  std::string avrdude;
  // Where avrdude runs; empty for this program's own folder.
  std::string workingDirectory;
  // What avrdude is told of its configuration, as arguments: relative to
  // workingDirectory where there is one.
  std::vector<std::string> configArgs;
  // The sketch's full path, for the loader to read and check: avrdude
  // gets the bytes checked, not the file.
  std::string sketchPath;
  // "NAME=value" entries for its environment, where the system takes them.
  std::vector<std::string> environment;
};

// Throws UploadFailure when the sketch, or avrdude where it ships beside
// the loader, is not where it belongs.
LoaderFiles FindLoaderFiles();

// Why a file could not be read: the system's words, and whether it is that
// the user may not read it.
struct ReadFailure {
  bool denied = false;
  std::string reason;
};

// Opens a file by its UTF-8 path for reading, as bytes; null where it
// cannot be opened, and then why.
std::FILE* OpenForReading(const std::string& path, ReadFailure& failure);

// For a sketch that is not where it belongs (a UTF-8 path).
PortReport SketchMissingReport(const std::string& path);

// For avrdude that did not start because it is not there.
PortReport AvrdudeMissingReport();

// For avrdude that is there but did not start, with the system's reason.
PortReport AvrdudeNotStartedReport(const std::string& reason);

// For a sketch file that is not the one installed: what is wrong with it,
// and how to get it back.
PortReport DamagedSketchReport(const std::string& path, const std::string& problem);

// For a sketch file that the user may not read: what is wrong, what to do,
// and the system's reason.
PortReport UnreadableSketchReport(const std::string& path, const std::string& reason);

// Starts Brenvale, installed beside the loader (on Linux, else on PATH), on
// its own: it goes on when the loader ends. Throws UploadFailure.
void StartBrenvale();

}  // namespace brenvale::upload
