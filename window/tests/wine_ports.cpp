#include "wine_ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "child_process.h"

namespace brenvale::testing {

namespace {

std::filesystem::path PortLink(int number) {
  const char* prefix = std::getenv("WINEPREFIX");
  return std::filesystem::path(prefix == nullptr ? "" : prefix) / "dosdevices" /
         ("com" + std::to_string(number));
}

// Puts the link as wanted; true if it already was.
bool SetPortLink(const std::filesystem::path& link, const std::string& device) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(link, error);
  if (device.empty() ? error.value() != 0 : target == device) {
    return true;
  }
  std::filesystem::remove(link);
  if (!device.empty()) {
    std::filesystem::create_symlink(device, link);
  }
  return false;
}

}  // namespace

void MapWinePort(int number, const std::string& device) {
  ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "run under scripts/with-wine";
  const std::string name = "COM" + std::to_string(number);
  const std::string key = "'HKLM\\Software\\Wine\\Ports' /v " + name;
  Shell("wine reg " + (device.empty() ? "delete " + key : "add " + key + " /d '" + device + "'") +
        " /f >/dev/null 2>&1");
  // Wine's mount manager may follow the registry on its own, a moment later:
  // wait until the link has stayed as wanted for a while.
  const std::filesystem::path link = PortLink(number);
  int steady = 0;
  for (int look = 0; look < 300 && steady < 25; ++look) {
    steady = SetPortLink(link, device) ? steady + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(steady, 25) << name << " does not stay mapped";
}

void MapWinePortAndRestart(int number, const std::string& device) {
  MapWinePort(number, device);
  Shell("(wineserver --kill && wineserver --wait) >/dev/null 2>&1");
  SetPortLink(PortLink(number), device);
  // The server puts itself in the background once it is up; Wine's services
  // come up with wineboot, their output nowhere: started by the next program
  // instead, they would hold that program's output open after it ends.
  Shell("wineserver --persistent >/dev/null 2>&1");
  Shell("wineboot >/dev/null 2>&1");
  EXPECT_TRUE(SetPortLink(PortLink(number), device)) << "Wine started COM" << number << " anew";
}

}  // namespace brenvale::testing
