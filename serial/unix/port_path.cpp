#include "port_path.h"

#include <sys/stat.h>

#include <cstdlib>

#include "file_text.h"

namespace brenvale {
namespace {

// Whether sysfs shows a UART of a known type behind the tty: its type file,
// which anyone may read, holds the kernel's PORT_ number, 0 for none.
bool HasUart(const std::filesystem::path& sysfsRoot, const std::string& tty) {
  const std::string type = FirstLine(sysfsRoot / "class/tty" / tty / "type");
  return !type.empty() && std::strtol(type.c_str(), nullptr, 10) != 0;
}

}  // namespace

std::string ComPortPath(int port) { return ComPortPath(port, "/dev", "/sys"); }

std::string ComPortPath(int port, const std::filesystem::path& devRoot,
                        const std::filesystem::path& sysfsRoot) {
  std::string named = (devRoot / ("COM" + std::to_string(port))).string();
  struct stat info = {};
  if (::stat(named.c_str(), &info) == 0) {
    return named;
  }
  const std::string uart = "ttyS" + std::to_string(port - 1);
  return HasUart(sysfsRoot, uart) ? (devRoot / uart).string() : named;
}

}  // namespace brenvale
