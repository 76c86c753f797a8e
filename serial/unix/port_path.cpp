#include "port_path.h"

#include <sys/stat.h>

namespace brenvale {

std::string ComPortPath(int port) {
  std::string named = "/dev/COM" + std::to_string(port);
  struct stat info = {};
  if (::stat(named.c_str(), &info) == 0) {
    return named;
  }
  return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace brenvale
