#include "ports_devices.h"

// clang-format off
#include <initguid.h>
#include <devguid.h>
// clang-format on

#include "port_listing.h"
#include "port_number_steps.h"
#include "system_message.h"

namespace brenvale::com4_setup {
namespace {

std::wstring Property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t text[1024] = {};
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr,
                                         reinterpret_cast<BYTE*>(text), sizeof text - 4, nullptr)) {
    return {};
  }
  return text;
}

// Its hardware ids, each ended by a null, and a null after the last.
std::wstring HardwareIds(HDEVINFO set, SP_DEVINFO_DATA& device) {
  std::wstring ids(2048, L'\0');
  if (!SetupDiGetDeviceRegistryPropertyW(
          set, &device, SPDRP_HARDWAREID, nullptr, reinterpret_cast<BYTE*>(ids.data()),
          static_cast<DWORD>((ids.size() - 2) * sizeof(wchar_t)), nullptr)) {
    return std::wstring(2, L'\0');
  }
  return ids;
}

std::wstring InstanceId(HDEVINFO set, SP_DEVINFO_DATA& device) {
  wchar_t id[MAX_DEVICE_ID_LEN] = {};
  return SetupDiGetDeviceInstanceIdW(set, &device, id, MAX_DEVICE_ID_LEN, nullptr) ? id : L"";
}

std::wstring PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE) {
    return {};
  }
  wchar_t name[64] = {};
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  const bool read = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                     reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  return read ? name : L"";
}

// Its name as Device Manager lists it; its instance id where it has none.
std::wstring ListedName(HDEVINFO set, SP_DEVINFO_DATA& device, const std::wstring& id) {
  std::wstring name = Property(set, device, SPDRP_FRIENDLYNAME);
  if (name.empty()) {
    name = Property(set, device, SPDRP_DEVICEDESC);
  }
  return name.empty() ? id : name;
}

std::wstring ClassName(const GUID& deviceClass) {
  wchar_t name[256] = {};
  return SetupDiGetClassDescriptionW(&deviceClass, name, 256, nullptr) ? name : L"";
}

}  // namespace

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

PortsDevices::PortsDevices() {
  set_ = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set_ == INVALID_HANDLE_VALUE) {
    throw SetupFailure("impossibile elencare le porte\nMotivo indicato dal sistema: " +
                       SystemMessage(GetLastError()));
  }
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set_, i, &data); ++i) {
    PortDevice device;
    device.data = data;
    device.id = InstanceId(set_, data);
    device.name = Property(set_, data, SPDRP_FRIENDLYNAME);
    if (device.name.empty()) {
      device.name = Property(set_, data, SPDRP_DEVICEDESC);
    }
    device.portName = PortNameOf(set_, data);
    device.usb = UsbIdOfHardwareIds(HardwareIds(set_, data).c_str());
    devices_.push_back(device);
  }
}

PortsDevices::~PortsDevices() { SetupDiDestroyDeviceInfoList(set_); }

PortDevice* PortsDevices::Find(const std::wstring& id) {
  for (PortDevice& device : devices_) {
    if (SameName(device.id, id)) {
      return &device;
    }
  }
  return nullptr;
}

std::wstring PortsDevices::PhysicalDeviceObject(PortDevice& device) {
  return Property(set_, device.data, SPDRP_PHYSICAL_DEVICE_OBJECT_NAME);
}

void PortsDevices::WritePortName(PortDevice& device, const std::wstring& portName) {
  HKEY key =
      SetupDiOpenDevRegKey(set_, &device.data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_SET_VALUE);
  if (key == INVALID_HANDLE_VALUE) {
    throw SetupFailure(
        "impossibile aprire le impostazioni della porta\nMotivo indicato dal sistema: " +
        SystemMessage(GetLastError()));
  }
  const LONG status =
      RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName.c_str()),
                     static_cast<DWORD>((portName.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    throw SetupFailure("impossibile scrivere il nome della porta\nMotivo indicato dal sistema: " +
                       SystemMessage(static_cast<DWORD>(status)));
  }
  device.portName = portName;
}

std::wstring PresentDeviceName(const std::wstring& id) {
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) {
    return {};
  }
  std::wstring name;
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; name.empty() && SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    if (SameName(InstanceId(set, data), id)) {
      name = ListedName(set, data, id);
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return name;
}

std::optional<PortHolder> PresentHolderOf(const std::wstring& portName,
                                          const std::wstring& exceptId) {
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) {
    throw SetupFailure("impossibile elencare i dispositivi\nMotivo indicato dal sistema: " +
                       SystemMessage(GetLastError()));
  }
  std::optional<PortHolder> holder;
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; !holder && SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    const std::wstring id = InstanceId(set, data);
    if (!SameName(id, exceptId) && SameName(PortNameOf(set, data), portName)) {
      holder = PortHolder{id, ListedName(set, data, id),
                          IsEqualGUID(data.ClassGuid, GUID_DEVCLASS_PORTS) != 0,
                          ClassName(data.ClassGuid)};
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return holder;
}

}  // namespace brenvale::com4_setup
