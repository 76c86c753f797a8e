#include "device_fixture_driverless.h"

#include <stdexcept>

#include "device_fixture.h"

namespace brenvale::testing {

void AddDeviceWithoutDriver(const std::wstring& id, const std::wstring& hardwareId,
                            const std::wstring& description) {
  DeviceFixture::Remove(id);  // left by a run that did not end
  HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_UNKNOWN, nullptr);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  if (!SetupDiCreateDeviceInfoW(set, id.c_str(), &GUID_DEVCLASS_UNKNOWN, description.c_str(),
                                nullptr, 0, &device)) {
    SetupDiDestroyDeviceInfoList(set);
    throw std::runtime_error("SetupDiCreateDeviceInfoW failed: " + std::to_string(GetLastError()));
  }
  const std::wstring ids = hardwareId + L'\0' + L'\0';
  SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID,
                                    reinterpret_cast<const BYTE*>(ids.data()),
                                    static_cast<DWORD>(ids.size() * sizeof(wchar_t)));
  const bool registered = SetupDiRegisterDeviceInfo(set, &device, 0, nullptr, nullptr, nullptr);
  const DWORD error = GetLastError();
  SetupDiDestroyDeviceInfoList(set);
  if (!registered) {
    throw std::runtime_error("SetupDiRegisterDeviceInfo failed: " + std::to_string(error));
  }
}

}  // namespace brenvale::testing
