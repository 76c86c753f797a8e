#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brenvale::testing {

// Where the tool under test is: BRENVALE_UPLOADER when set (an unpacked
// package), else the one this build made.
std::string UploaderUnderTest();
// The same for its window: BRENVALE_LOADER_WINDOW, else this build's.
std::string LoaderWindowUnderTest();

struct ToolRun {
  int status = -1;
  std::string output;  // stdout and stderr, as the user sees them on a terminal
};
// Runs argv to its end, with extra "NAME=value" entries in its environment.
ToolRun RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Runs argv in a mount namespace in which /sys is the given tree and there
// is no /dev/COM4; with a device, /dev/ttyACM0 is that device.
ToolRun RunWithSysfs(const std::filesystem::path& sysfs, const std::string& device,
                     const std::vector<std::string>& argv);

// A sysfs tree that lists the given ttys: "ttyACM0" as an Arduino Uno on
// USB, any other as a built-in serial port. Removed with the object.
class SysfsFixture {
 public:
  explicit SysfsFixture(const std::vector<std::string>& ttys);
  ~SysfsFixture();
  SysfsFixture(const SysfsFixture&) = delete;
  SysfsFixture& operator=(const SysfsFixture&) = delete;
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace brenvale::testing
