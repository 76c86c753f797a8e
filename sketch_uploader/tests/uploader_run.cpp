#include "uploader_run.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "captured_run.h"

namespace brenvale::testing {

namespace fs = std::filesystem;

std::string UploaderUnderTest() {
  const char* unpacked = std::getenv("BRENVALE_UPLOADER");
  return unpacked != nullptr && *unpacked != '\0' ? unpacked : BRENVALE_UPLOADER_BUILT;
}

std::string LoaderWindowUnderTest() {
  const char* unpacked = std::getenv("BRENVALE_LOADER_WINDOW");
  return unpacked != nullptr && *unpacked != '\0' ? unpacked : BRENVALE_LOADER_WINDOW_BUILT;
}

ToolRun RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  upload::CapturedRun run = upload::RunCaptured({.argv = argv,
                                                 .program = {},
                                                 .workingDirectory = {},
                                                 .extraEnv = env,
                                                 .contained = false,
                                                 .input = {}});
  return {.status = run.started ? run.exitStatus : -1, .output = std::move(run.output)};
}

ToolRun RunWithSysfs(const fs::path& sysfs, const std::string& device,
                     const std::vector<std::string>& argv) {
  std::vector<std::string> command{BRENVALE_WITH_COM4,
                                   "--missing",
                                   "sh",
                                   "-c",
                                   R"(mount --bind "$0" /sys || exit 99
if [ -n "$1" ]; then : >/dev/ttyACM0 && mount --bind "$1" /dev/ttyACM0 || exit 99; fi
shift
exec "$@")",
                                   sysfs.string(),
                                   device};
  command.insert(command.end(), argv.begin(), argv.end());
  return RunToEnd(command);
}

namespace {

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}

// Relative, as sysfs's own, so that they hold wherever the tree is mounted.
void Link(const fs::path& target, const fs::path& link) {
  fs::create_directory_symlink(fs::relative(target, link.parent_path()), link);
}

// A tty of class/tty that belongs to a device on the bus, as Linux lays it out.
void Device(const fs::path& root, const fs::path& device, const std::string& bus,
            const std::string& tty) {
  fs::create_directories(device / "tty" / tty);
  fs::create_directories(root / "bus" / bus);
  Link(root / "bus" / bus, device / "subsystem");
  Link(device / "tty" / tty, root / "class/tty" / tty);
  Link(device, device / "tty" / tty / "device");
}

}  // namespace

SysfsFixture::SysfsFixture(const std::vector<std::string>& ttys)
    : root_(fs::temp_directory_path() / ("upload-sysfs-" + std::to_string(::getpid()))) {
  fs::remove_all(root_);
  fs::create_directories(root_ / "class/tty");
  for (const std::string& tty : ttys) {
    if (tty == "ttyACM0") {
      const fs::path usb = root_ / "devices/pci0000:00/0000:00:14.0/usb1/1-2";
      Write(usb / "idVendor", "2341");
      Write(usb / "idProduct", "0043");
      Device(root_, usb / "1-2:1.0", "usb", tty);
    } else {
      Device(root_, root_ / "devices/pnp0" / tty, "pnp", tty);
    }
  }
}

SysfsFixture::~SysfsFixture() { fs::remove_all(root_); }

}  // namespace brenvale::testing
