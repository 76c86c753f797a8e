#include "wine_ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "child_process.h"

namespace brenvale::testing {

void MapWinePort(int number, const std::string& device) {
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr) << "run under scripts/with-wine";
  const std::string name = "COM" + std::to_string(number);
  const std::string key = "'HKLM\\Software\\Wine\\Ports' /v " + name;
  Shell("wine reg " + (device.empty() ? "delete " + key : "add " + key + " /d '" + device + "'") +
        " /f >/dev/null 2>&1");
  // Wine's mount manager follows the registry on its own, a moment later:
  // wait until the link has stayed as wanted for a while.
  const std::filesystem::path link =
      std::filesystem::path(prefix) / "dosdevices" / ("com" + std::to_string(number));
  int steady = 0;
  for (int look = 0; look < 300 && steady < 25; ++look) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (device.empty() ? error.value() == 0 : target != device) {
      std::filesystem::remove(link);
      if (!device.empty()) {
        std::filesystem::create_symlink(device, link);
      }
      steady = 0;
    } else {
      ++steady;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(steady, 25) << name << " does not stay mapped";
}

}  // namespace brenvale::testing
