#include "port_claim.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace brenvale {
namespace {

// Room for the holder's name, its terminating null included.
constexpr DWORD kPortClaimBytes = 256;

}  // namespace

std::wstring PortClaimName(std::wstring port) {
  for (wchar_t& c : port) {
    c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  }
  return L"Local\\Brenvale.porta." + port;
}

HANDLE ClaimPort(const std::wstring& port, const std::string& name, std::string* holder) {
  HANDLE claim = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    kPortClaimBytes, PortClaimName(port).c_str());
  if (claim == nullptr) {
    return nullptr;
  }
  const bool theirs = GetLastError() == ERROR_ALREADY_EXISTS;
  if (auto* view = static_cast<char*>(MapViewOfFile(claim, FILE_MAP_WRITE, 0, 0, 0))) {
    if (theirs && holder != nullptr) {
      *holder = std::string(view, strnlen(view, kPortClaimBytes - 1));
    } else if (!theirs) {
      // The view comes zero-filled: the name stays null-terminated.
      std::copy_n(name.data(), std::min<std::size_t>(name.size(), kPortClaimBytes - 1), view);
    }
    UnmapViewOfFile(view);
  }
  if (theirs) {
    CloseHandle(claim);
    return nullptr;
  }
  return claim;
}

std::string PortClaimHolder(const std::wstring& port) {
  HANDLE claim = OpenFileMappingW(FILE_MAP_READ, FALSE, PortClaimName(port).c_str());
  if (claim == nullptr) {
    return {};
  }
  std::string holder;
  if (const auto* view = static_cast<const char*>(MapViewOfFile(claim, FILE_MAP_READ, 0, 0, 0))) {
    holder.assign(view, strnlen(view, kPortClaimBytes - 1));
    UnmapViewOfFile(view);
  }
  CloseHandle(claim);
  return holder.empty() ? "un altro programma" : holder;
}

}  // namespace brenvale
