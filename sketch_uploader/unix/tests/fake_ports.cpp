#include "fake_ports.h"

#include <fstream>

namespace brenvale::upload::testing {
namespace fs = std::filesystem;
namespace {

const fs::path kDevices = "/sys/devices/fake";

void Write(const fs::path& file, const char* text) { std::ofstream(file) << text << "\n"; }

}  // namespace

FakePorts::~FakePorts() {
  std::error_code ignored;
  for (const fs::directory_entry& tty : fs::directory_iterator("/sys/class/tty", ignored)) {
    fs::remove(fs::path("/dev") / tty.path().filename(), ignored);
    fs::remove_all(tty.path(), ignored);
  }
  fs::remove_all(kDevices, ignored);
}

void FakePorts::Add(const std::string& name, std::optional<FakeUsb> usb,
                    const std::string& devNode) {
  const fs::path usbDevice = kDevices / ("usb-" + name);
  const fs::path device = usbDevice / (name + "-port");
  fs::create_directories(device);
  if (usb) {
    Write(usbDevice / "idVendor", usb->vendor);
    Write(usbDevice / "idProduct", usb->product);
  }
  const fs::path tty = fs::path("/sys/class/tty") / name;
  fs::create_directories(tty);
  fs::create_directory_symlink(device, tty / "device");
  if (!devNode.empty()) {
    fs::create_symlink(devNode, fs::path("/dev") / name);
  }
}

}  // namespace brenvale::upload::testing
