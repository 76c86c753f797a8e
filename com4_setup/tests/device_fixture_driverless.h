#pragma once

#include <string>

namespace brenvale::testing {

// Makes a device as Windows keeps one that it has no driver for: of no
// class but "Altri dispositivi" (the Unknown class), with its hardware id and
// the description that Device Manager lists it by, and no port. Removed as
// the fixture's devices are, with DeviceFixture::Remove.
void AddDeviceWithoutDriver(const std::wstring& id, const std::wstring& hardwareId,
                            const std::wstring& description);

}  // namespace brenvale::testing
