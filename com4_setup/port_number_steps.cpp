#include "port_number_steps.h"

#include <chrono>
#include <thread>

#include "newer_windows.h"
#include "system_call.h"
#include "system_message.h"

namespace brenvale::com4_setup {
namespace {

// msports.h is not among mingw-w64's headers: the functions as Microsoft
// documents them.
using ComDbHandle = void*;
using ComDBOpenCall = LONG(WINAPI*)(ComDbHandle*);
using ComDBCloseCall = LONG(WINAPI*)(ComDbHandle);
using ComDBClaimPortCall = LONG(WINAPI*)(ComDbHandle, DWORD, BOOL, BOOL*);
using ComDBReleasePortCall = LONG(WINAPI*)(ComDbHandle, DWORD);
using ComDBGetCurrentPortUsageCall = LONG(WINAPI*)(ComDbHandle, BYTE*, DWORD, ULONG, DWORD*);
constexpr ULONG kReportBytes = 1;  // CDB_REPORT_BYTES: one byte for each number

template <typename Call>
Call Find(HMODULE library, const char* name) {
  const auto call = SystemCall<Call>(library, name);
  if (call == nullptr) {
    throw SetupFailure(std::string("msports.dll non ha ") + name);
  }
  return call;
}

[[noreturn]] void Failed(const std::string& what, DWORD error) {
  throw SetupFailure(what + "\nMotivo indicato dal sistema: " + SystemMessage(error));
}

// A restarted device names its port again once its driver has started.
bool AwaitPort(unsigned number) {
  const std::wstring name = L"COM" + std::to_wstring(number);
  wchar_t target[MAX_PATH];
  for (int look = 0; look < 50; ++look) {
    if (QueryDosDeviceW(name.c_str(), target, MAX_PATH) != 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

SystemPortNumberSteps::SystemPortNumberSteps() {
  msports_ = LoadSystemLibrary(L"msports.dll");
  if (msports_ == nullptr) {
    Failed("impossibile caricare msports.dll, che tiene il registro dei numeri COM",
           GetLastError());
  }
}

SystemPortNumberSteps::~SystemPortNumberSteps() {
  if (database_ != nullptr) {
    Find<ComDBCloseCall>(msports_, "ComDBClose")(database_);
  }
  FreeLibrary(msports_);
}

void* SystemPortNumberSteps::Database() {
  if (database_ == nullptr) {
    ComDbHandle database = nullptr;
    if (const LONG status = Find<ComDBOpenCall>(msports_, "ComDBOpen")(&database);
        status != ERROR_SUCCESS || database == INVALID_HANDLE_VALUE) {
      Failed("impossibile aprire il registro dei numeri COM", static_cast<DWORD>(status));
    }
    database_ = database;
  }
  return database_;
}

bool SystemPortNumberSteps::InUse(unsigned number) {
  const auto usage = Find<ComDBGetCurrentPortUsageCall>(msports_, "ComDBGetCurrentPortUsage");
  DWORD ports = 0;
  if (const LONG status = usage(Database(), nullptr, 0, kReportBytes, &ports);
      status != ERROR_SUCCESS) {
    Failed("impossibile leggere il registro dei numeri COM", static_cast<DWORD>(status));
  }
  if (number > ports) {
    return false;
  }
  std::string used(ports, '\0');
  if (const LONG status =
          usage(Database(), reinterpret_cast<BYTE*>(used.data()), ports, kReportBytes, &ports);
      status != ERROR_SUCCESS) {
    Failed("impossibile leggere il registro dei numeri COM", static_cast<DWORD>(status));
  }
  return used[number - 1] != 0;
}

void SystemPortNumberSteps::Claim(unsigned number) {
  const LONG status =
      Find<ComDBClaimPortCall>(msports_, "ComDBClaimPort")(Database(), number, FALSE, nullptr);
  if (status != ERROR_SUCCESS && status != ERROR_SHARING_VIOLATION) {
    Failed("impossibile riservare COM" + std::to_string(number), static_cast<DWORD>(status));
  }
}

void SystemPortNumberSteps::Release(unsigned number) {
  if (const LONG status =
          Find<ComDBReleasePortCall>(msports_, "ComDBReleasePort")(Database(), number);
      status != ERROR_SUCCESS) {
    Failed("impossibile liberare COM" + std::to_string(number), static_cast<DWORD>(status));
  }
}

std::wstring SystemPortNumberSteps::PortTarget(const std::wstring& name) {
  // The first of the names that the DOS device holds, each ended by a null.
  std::wstring target(1024, L'\0');
  if (QueryDosDeviceW(name.c_str(), target.data(), static_cast<DWORD>(target.size())) == 0) {
    return {};
  }
  return target.substr(0, target.find(L'\0'));
}

bool SystemPortNumberSteps::Restart(HDEVINFO devices, SP_DEVINFO_DATA& device, unsigned number) {
  SP_PROPCHANGE_PARAMS change{};
  change.ClassInstallHeader.cbSize = sizeof change.ClassInstallHeader;
  change.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
  change.StateChange = DICS_PROPCHANGE;
  change.Scope = DICS_FLAG_GLOBAL;
  if (!SetupDiSetClassInstallParamsW(devices, &device, &change.ClassInstallHeader, sizeof change) ||
      !SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, devices, &device)) {
    return false;  // the new name holds once the board is plugged in again
  }
  SP_DEVINSTALL_PARAMS_W install{};
  install.cbSize = sizeof install;
  if (SetupDiGetDeviceInstallParamsW(devices, &device, &install) &&
      (install.Flags & (DI_NEEDREBOOT | DI_NEEDRESTART)) != 0) {
    return false;
  }
  return AwaitPort(number);
}

}  // namespace brenvale::com4_setup
