#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Serial ports as the system lists them, made up in the tests' own sysfs
// (a tmpfs on /sys, and /dev, in the tests' mount namespace): the tty's
// entry, its device and, for a USB one, the device's ids above it.
namespace brenvale::upload::testing {

struct FakeUsb {
  const char* vendor;  // "2341"
  const char* product;
};

class FakePorts {
 public:
  FakePorts() = default;
  // Every port made is taken away again.
  ~FakePorts();
  FakePorts(const FakePorts&) = delete;
  FakePorts& operator=(const FakePorts&) = delete;

  // "ttyUSB0"; devNode: what /dev/NAME links to, or nothing for no node.
  void Add(const std::string& name, std::optional<FakeUsb> usb = std::nullopt,
           const std::string& devNode = "");
};

}  // namespace brenvale::upload::testing
