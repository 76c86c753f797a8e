#include "port_claim.h"

#include <algorithm>
#include <cstring>

#include "system_message.h"

namespace brenvale {
namespace {

// Room for the holder's name, its terminating null included. A view is
// never smaller than a page, whoever made the mapping.
constexpr DWORD kPortClaimBytes = 256;

// For a claim whose name is taken by something that holds no name: an
// object of another kind, one this user may not read, or a claim whose
// maker has not written its name yet.
std::string NameMaker(const std::wstring& name) {
  return "chi ha creato il nome " + Utf8FromWide(name);
}

// The name in a claim, or who made the claim's name where none can be read.
std::string NameIn(HANDLE claim, const std::wstring& name) {
  std::string holder;
  if (const auto* view = static_cast<const char*>(MapViewOfFile(claim, FILE_MAP_READ, 0, 0, 0))) {
    holder.assign(view, strnlen(view, kPortClaimBytes - 1));
    UnmapViewOfFile(view);
  }
  return holder.empty() ? NameMaker(name) : holder;
}

}  // namespace

std::wstring PortClaimName(unsigned port) {
  return L"Local\\Brenvale.porta.COM" + std::to_wstring(port);
}

PortClaim ClaimPort(unsigned port, const std::string& name) {
  const std::wstring claimName = PortClaimName(port);
  HANDLE claim = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    kPortClaimBytes, claimName.c_str());
  if (claim == nullptr) {
    return {nullptr, NameMaker(claimName)};
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    PortClaim held{nullptr, NameIn(claim, claimName)};
    CloseHandle(claim);
    return held;
  }
  auto* view = static_cast<char*>(MapViewOfFile(claim, FILE_MAP_WRITE, 0, 0, 0));
  if (view == nullptr) {
    CloseHandle(claim);
    return {nullptr, NameMaker(claimName)};
  }
  // The view comes zero-filled: the name stays null-terminated.
  std::copy_n(name.data(), std::min<std::size_t>(name.size(), kPortClaimBytes - 1), view);
  UnmapViewOfFile(view);
  return {claim, ""};
}

std::string PortClaimHolder(unsigned port) {
  const std::wstring claimName = PortClaimName(port);
  HANDLE claim = OpenFileMappingW(FILE_MAP_READ, FALSE, claimName.c_str());
  if (claim == nullptr) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? std::string() : NameMaker(claimName);
  }
  std::string holder = NameIn(claim, claimName);
  CloseHandle(claim);
  return holder;
}

}  // namespace brenvale
