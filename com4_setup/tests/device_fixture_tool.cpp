// Makes and removes Ports-class devices in the Wine prefix, for the tests
// of the program's report that run from the other side:
//   device_fixture add ID HARDWARE-ID NAME PORTNAME
//   device_fixture add-driverless ID HARDWARE-ID DESCRIPTION
//                                        a board that Windows has no driver for
//   device_fixture remove ID
//   device_fixture port-name ID          prints the device's PortName
#include <cstdio>
#include <string>

#include "device_fixture.h"
#include "device_fixture_driverless.h"

int wmain(int argc, wchar_t* argv[]) {
  using brenvale::testing::DeviceFixture;
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"add" && argc == 6) {
    DeviceFixture::Add(GUID_DEVCLASS_PORTS, argv[2], argv[3], argv[4], argv[5]);
    return 0;
  }
  if (command == L"add-driverless" && argc == 5) {
    brenvale::testing::AddDeviceWithoutDriver(argv[2], argv[3], argv[4]);
    return 0;
  }
  if (command == L"remove" && argc == 3) {
    DeviceFixture::Remove(argv[2]);
    return 0;
  }
  if (command == L"port-name" && argc == 3) {
    std::printf("%ls\n", DeviceFixture::PortName(argv[2]).c_str());
    return 0;
  }
  std::fprintf(stderr, "uso: device_fixture add|remove|port-name ...\n");
  return 2;
}
