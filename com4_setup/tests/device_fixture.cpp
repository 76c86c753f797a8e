#include "device_fixture.h"

#include <stdexcept>

namespace brenvale::testing {
namespace {

[[noreturn]] void Failed(const char* what) {
  throw std::runtime_error(std::string(what) + " failed: " + std::to_string(GetLastError()));
}

// The device of this id in a list of its own, or false.
bool Open(const std::wstring& id, HDEVINFO& set, SP_DEVINFO_DATA& device) {
  set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  device.cbSize = sizeof device;
  if (set != INVALID_HANDLE_VALUE && SetupDiOpenDeviceInfoW(set, id.c_str(), nullptr, 0, &device)) {
    return true;
  }
  SetupDiDestroyDeviceInfoList(set);
  return false;
}

}  // namespace

DeviceFixture::DeviceFixture(const GUID& deviceClass, std::wstring id,
                             const std::wstring& hardwareId, const std::wstring& name,
                             const std::wstring& portName)
    : id_(std::move(id)) {
  Add(deviceClass, id_, hardwareId, name, portName);
}

void DeviceFixture::Add(const GUID& deviceClass, const std::wstring& id,
                        const std::wstring& hardwareId, const std::wstring& name,
                        const std::wstring& portName) {
  Remove(id);  // left by a run that did not end
  HDEVINFO set = SetupDiCreateDeviceInfoList(&deviceClass, nullptr);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  if (!SetupDiCreateDeviceInfoW(set, id.c_str(), &deviceClass, nullptr, nullptr, 0, &device)) {
    SetupDiDestroyDeviceInfoList(set);
    Failed("SetupDiCreateDeviceInfoW");
  }
  const std::wstring ids = hardwareId + L'\0' + L'\0';
  SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID,
                                    reinterpret_cast<const BYTE*>(ids.data()),
                                    static_cast<DWORD>(ids.size() * sizeof(wchar_t)));
  SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME,
                                    reinterpret_cast<const BYTE*>(name.c_str()),
                                    static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
  if (!SetupDiRegisterDeviceInfo(set, &device, 0, nullptr, nullptr, nullptr)) {
    SetupDiDestroyDeviceInfoList(set);
    Failed("SetupDiRegisterDeviceInfo");
  }
  if (!portName.empty()) {
    HKEY key =
        SetupDiCreateDevRegKeyW(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    if (key == INVALID_HANDLE_VALUE) {
      SetupDiDestroyDeviceInfoList(set);
      Failed("SetupDiCreateDevRegKeyW");
    }
    RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName.c_str()),
                   static_cast<DWORD>((portName.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  SetupDiDestroyDeviceInfoList(set);
}

DeviceFixture::~DeviceFixture() { Remove(id_); }

std::wstring DeviceFixture::PortName(const std::wstring& id) {
  HDEVINFO set = nullptr;
  SP_DEVINFO_DATA device{};
  if (!Open(id, set, device)) {
    return {};
  }
  std::wstring name;
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key != INVALID_HANDLE_VALUE) {
    wchar_t value[64] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegQueryValueExW(key, L"PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                         &size) == ERROR_SUCCESS) {
      name = value;
    }
    RegCloseKey(key);
  }
  SetupDiDestroyDeviceInfoList(set);
  return name;
}

void DeviceFixture::Remove(const std::wstring& id) {
  HDEVINFO set = nullptr;
  SP_DEVINFO_DATA device{};
  if (Open(id, set, device)) {
    SetupDiRemoveDevice(set, &device);
    SetupDiDestroyDeviceInfoList(set);
  }
}

}  // namespace brenvale::testing
