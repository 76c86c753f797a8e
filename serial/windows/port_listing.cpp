#include "port_listing.h"

#include "system_call.h"
#include "system_message.h"
#include "windows_api.h"
// clang-format off
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
#include <cfgmgr32.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>

namespace brenvale {
namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The number after "VID_" or "PID_" in a hardware id such as
// USB\VID_2341&PID_0043&REV_0001.
bool HexAfter(const std::wstring& id, const wchar_t* key, unsigned& value) {
  const std::size_t at = id.find(key);
  if (at == std::wstring::npos) {
    return false;
  }
  value = static_cast<unsigned>(std::wcstoul(id.c_str() + at + std::wcslen(key), nullptr, 16));
  return true;
}

// SetupAPI, loaded only when a port is missing: linked, it would be loaded
// at every start, and cost the window's start-up time.
struct SetupApi {
  SetupApi() = default;
  SetupApi(const SetupApi&) = delete;
  SetupApi& operator=(const SetupApi&) = delete;
  ~SetupApi() {
    if (library != nullptr) {
      FreeLibrary(library);
    }
  }

  HMODULE library = nullptr;
  decltype(&SetupDiGetClassDevsW) getClassDevs = nullptr;
  decltype(&SetupDiEnumDeviceInfo) enumDeviceInfo = nullptr;
  decltype(&SetupDiOpenDevRegKey) openDevRegKey = nullptr;
  decltype(&SetupDiGetDeviceRegistryPropertyW) getDeviceRegistryProperty = nullptr;
  decltype(&SetupDiDestroyDeviceInfoList) destroyDeviceInfoList = nullptr;
  decltype(&SetupDiGetDeviceInstanceIdW) getDeviceInstanceId = nullptr;

  // A text property of the device, "" where it has none.
  std::wstring Text(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) const {
    wchar_t text[512] = {};
    return getDeviceRegistryProperty(devices, &device, property, nullptr,
                                     reinterpret_cast<BYTE*>(text), sizeof text - 4, nullptr)
               ? std::wstring(text)
               : std::wstring();
  }

  // The device's USB ids, from its hardware ids.
  std::optional<UsbId> Usb(HDEVINFO devices, SP_DEVINFO_DATA& device) const {
    wchar_t ids[512] = {};
    return getDeviceRegistryProperty(devices, &device, SPDRP_HARDWAREID, nullptr,
                                     reinterpret_cast<BYTE*>(ids), sizeof ids - 4, nullptr)
               ? UsbIdOfHardwareIds(ids)
               : std::nullopt;
  }

  // The name that Device Manager lists the device by.
  std::string Entry(HDEVINFO devices, SP_DEVINFO_DATA& device) const {
    const std::wstring friendly = Text(devices, device, SPDRP_FRIENDLYNAME);
    return Utf8FromWide(friendly.empty() ? Text(devices, device, SPDRP_DEVICEDESC) : friendly);
  }

  template <typename Function>
  bool Find(const char* name, Function& function) const {
    function = SystemCall<Function>(library, name);
    return function != nullptr;
  }

  bool Load() {
    library = LoadLibraryExW(L"setupapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
      // Windows 7 SP1 knows the flag only with update KB2533623. SetupAPI is
      // one of the DLLs that Windows always loads from System32.
      library = LoadLibraryW(L"setupapi.dll");
    }
    return library != nullptr && Find("SetupDiGetClassDevsW", getClassDevs) &&
           Find("SetupDiEnumDeviceInfo", enumDeviceInfo) &&
           Find("SetupDiOpenDevRegKey", openDevRegKey) &&
           Find("SetupDiGetDeviceRegistryPropertyW", getDeviceRegistryProperty) &&
           Find("SetupDiDestroyDeviceInfoList", destroyDeviceInfoList) &&
           Find("SetupDiGetDeviceInstanceIdW", getDeviceInstanceId);
  }
};

// COM ports of the Ports class, by name, with the USB ids where there are any.
void AddPortsClass(std::map<std::string, SerialPortInfo>& ports) {
  SetupApi setup;
  if (!setup.Load()) {
    return;
  }
  HDEVINFO devices = setup.getClassDevs(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) {
    return;
  }
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; setup.enumDeviceInfo(devices, i, &device); ++i) {
    HKEY key = setup.openDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) {
      continue;
    }
    wchar_t name[64] = {};
    DWORD size = sizeof name - sizeof(wchar_t);
    const bool named = RegQueryValueExW(key, L"PortName", nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!named || std::wcsncmp(name, L"COM", 3) != 0) {
      continue;  // a printer port
    }
    SerialPortInfo port{Narrow(name), setup.Usb(devices, device)};
    port.entry = setup.Entry(devices, device);
    // Instance ids are ASCII.
    wchar_t id[MAX_DEVICE_ID_LEN] = {};
    if (setup.getDeviceInstanceId(devices, &device, id, MAX_DEVICE_ID_LEN, nullptr)) {
      port.device = Narrow(id);
    }
    ports[port.name] = port;
  }
  setup.destroyDeviceInfoList(devices);
}

void AddSerialComm(std::map<std::string, SerialPortInfo>& ports) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t value[256] = {};
    wchar_t data[64] = {};
    DWORD valueSize = 255;
    DWORD dataSize = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    if (RegEnumValueW(key, i, value, &valueSize, nullptr, &type, reinterpret_cast<BYTE*>(data),
                      &dataSize) != ERROR_SUCCESS) {
      break;
    }
    if (type == REG_SZ) {
      const std::string name = Narrow(data);
      ports.try_emplace(name, SerialPortInfo{name, std::nullopt, false});
    }
  }
  RegCloseKey(key);
}

// Whether the device has a COM port: a PortName in its key, as the Ports
// class's driver writes it.
bool HasPortName(const SetupApi& setup, HDEVINFO devices, SP_DEVINFO_DATA& device) {
  HKEY key = setup.openDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool named =
      RegQueryValueExW(key, L"PortName", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return named;
}

long Number(const std::string& name) { return std::strtol(name.c_str() + 3, nullptr, 10); }

}  // namespace

std::optional<UsbId> UsbIdOfHardwareIds(const wchar_t* ids) {
  for (const wchar_t* id = ids; *id != L'\0'; id += std::wcslen(id) + 1) {
    UsbId usb;
    if (HexAfter(id, L"VID_", usb.vendor) && HexAfter(id, L"PID_", usb.product)) {
      return usb;
    }
  }
  return std::nullopt;
}

std::vector<SerialPortInfo> ListBoardsWithoutDriver() {
  std::vector<SerialPortInfo> boards;
  SetupApi setup;
  if (!setup.Load()) {
    return boards;
  }
  HDEVINFO devices =
      setup.getClassDevs(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) {
    return boards;
  }
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; setup.enumDeviceInfo(devices, i, &device); ++i) {
    const std::optional<UsbId> usb = setup.Usb(devices, device);
    if (!usb || ArduinoKind(*usb).empty() ||
        (IsEqualGUID(device.ClassGuid, GUID_DEVCLASS_PORTS) &&
         HasPortName(setup, devices, device))) {
      continue;
    }
    SerialPortInfo board{"", usb};
    board.entry = setup.Entry(devices, device);
    board.noDriver = true;
    boards.push_back(board);
  }
  setup.destroyDeviceInfoList(devices);
  return boards;
}

std::vector<SerialPortInfo> ListSerialPorts() {
  std::map<std::string, SerialPortInfo> found;
  AddPortsClass(found);
  AddSerialComm(found);
  std::vector<SerialPortInfo> ports;
  ports.reserve(found.size());
  for (auto& [name, port] : found) {
    ports.push_back(port);
  }
  std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    return Number(a.name) < Number(b.name);
  });
  return ports;
}

}  // namespace brenvale
