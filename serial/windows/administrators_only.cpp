#include "administrators_only.h"

// clang-format off
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <vector>

namespace brenvale {
namespace {

// What changes a file: its data, attributes, its removal, its guard.
constexpr ACCESS_MASK kChangesFile = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                     FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER |
                                     GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;
// For a folder also a file or folder added (the same bits as writing data),
// and a child removed.
constexpr ACCESS_MASK kChangesFolder =
    kChangesFile | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;
// A folder above: what lets the folder below it go, to be put back
// otherwise, or the guard rewritten. Adding a folder beside it is no change.
constexpr ACCESS_MASK kChangesAbove = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER |
                                      GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

// TrustedInstaller's service SID, which owns the system's own folders.
constexpr wchar_t kTrustedInstaller[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// SYSTEM, the Administrators group, TrustedInstaller.
bool IsSystemsOwn(PSID sid) {
  if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) {
    return true;
  }
  PSID installer = nullptr;
  if (!ConvertStringSidToSidW(kTrustedInstaller, &installer)) {
    return false;
  }
  const bool same = EqualSid(sid, installer) != FALSE;
  LocalFree(installer);
  return same;
}

// The SID of an allow entry, or nullptr where its kind holds none plainly
// (a compound entry, which speaks for a server on a client's behalf).
PSID SidOf(void* entry) {
  const auto* header = static_cast<const ACE_HEADER*>(entry);
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
      return &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
      auto* object = static_cast<ACCESS_ALLOWED_OBJECT_ACE*>(entry);
      // The SID follows whichever of the two GUIDs are there.
      auto* at = reinterpret_cast<BYTE*>(&object->ObjectType);
      at += (object->Flags & ACE_OBJECT_TYPE_PRESENT) != 0 ? sizeof(GUID) : 0;
      at += (object->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) != 0 ? sizeof(GUID) : 0;
      return at;
    }
    default:
      return nullptr;
  }
}

bool IsAllowEntry(BYTE type) {
  return type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE ||
         type == ACCESS_ALLOWED_OBJECT_ACE_TYPE ||
         type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE ||
         type == ACCESS_ALLOWED_COMPOUND_ACE_TYPE;
}

// Whether the entry lets someone else change what it guards, or, inherited,
// a program's file or folder: what only applies below counts for a
// program's folder alone. CREATOR OWNER there stands for whoever makes a
// file inside, who must be allowed to add one: that is judged by the
// folder's own entries, and each file's owner on its own.
bool EntryOpens(void* entry, Guarded what, PSID& who) {
  const auto* header = static_cast<const ACE_HEADER*>(entry);
  if (!IsAllowEntry(header->AceType)) {
    return false;  // deny and audit entries
  }
  const bool below = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
  if (below && (what != Guarded::kFolder ||
                (header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) == 0)) {
    return false;
  }
  const ACCESS_MASK changes = what == Guarded::kFile     ? kChangesFile
                              : what == Guarded::kFolder ? kChangesFolder
                                                         : kChangesAbove;
  // Every allow entry holds its mask first.
  if ((static_cast<ACCESS_ALLOWED_ACE*>(entry)->Mask & (below ? kChangesFile : changes)) == 0) {
    return false;
  }
  who = SidOf(entry);
  if (who == nullptr || !IsValidSid(who)) {
    return true;
  }
  if (below && IsWellKnownSid(who, WinCreatorOwnerSid)) {
    return false;
  }
  return !IsSystemsOwn(who);
}

// Whether others may change what the descriptor guards; who: the first
// account that may, or nullptr for an entry that names none plainly.
bool Opens(PSECURITY_DESCRIPTOR descriptor, Guarded what, PSID& who) {
  who = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor, &who, &defaulted) || who == nullptr ||
      !IsSystemsOwn(who)) {
    return true;  // its owner may grant itself anything
  }
  who = nullptr;
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present ||
      dacl == nullptr) {
    return true;  // no DACL: everyone may
  }
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry) || EntryOpens(entry, what, who)) {
      return true;
    }
  }
  return false;
}

// "NT AUTHORITY\Authenticated Users", or the SID's own text.
std::wstring AccountName(PSID sid) {
  if (sid == nullptr || !IsValidSid(sid)) {
    return {};
  }
  wchar_t name[256] = {};
  wchar_t domain[256] = {};
  DWORD nameSize = 256;
  DWORD domainSize = 256;
  SID_NAME_USE use = SidTypeUnknown;
  if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
    return domain[0] != L'\0' ? std::wstring(domain) + L"\\" + name : std::wstring(name);
  }
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) {
    return {};
  }
  std::wstring result = text;
  LocalFree(text);
  return result;
}

// The file, its folder and each folder above it, up to the drive's root
// ("C:\"), for a path such as C:\a\b.exe.
std::vector<std::wstring> Parts(const std::wstring& file) {
  std::vector<std::wstring> parts{file};
  for (std::wstring part = file;;) {
    const std::size_t slash = part.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash < 2) {
      return parts;
    }
    part.resize(slash);
    parts.push_back(part.size() == 2 ? part + L"\\" : part);
    if (part.size() == 2) {
      return parts;
    }
  }
}

// Where the file really is, as "C:\...": links, junctions and substituted
// drives followed; "" where that cannot be told, or for a network folder.
std::wstring FinalPath(const std::wstring& file) {
  HANDLE handle = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return {};
  }
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, path.data(), MAX_PATH, VOLUME_NAME_DOS);
  if (length >= MAX_PATH) {
    path.resize(length);
    length = GetFinalPathNameByHandleW(handle, path.data(), length, VOLUME_NAME_DOS);
  }
  CloseHandle(handle);
  path.resize(length < path.size() ? length : 0);
  const std::wstring local = L"\\\\?\\";
  if (path.rfind(local, 0) != 0 || path.rfind(local + L"UNC\\", 0) == 0) {
    return {};
  }
  return path.substr(local.size());
}

}  // namespace

bool OpenToOthers(PSECURITY_DESCRIPTOR descriptor, Guarded what) {
  PSID who = nullptr;
  return Opens(descriptor, what, who);
}

DWORD ReadSystemGuard(const std::wstring& path, PSECURITY_DESCRIPTOR* descriptor) {
  return GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                               nullptr, nullptr, nullptr, descriptor);
}

std::optional<OpenPart> FirstOpenPartOfPath(const std::wstring& file, const ReadGuard& read) {
  const std::vector<std::wstring> parts = Parts(file);
  if (parts.size() < 2 || parts.back().size() != 3 || parts.back()[1] != L':') {
    return OpenPart{file, {}, ERROR_BAD_PATHNAME};  // not on a drive of this computer
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (const DWORD error = read(parts[i], &descriptor); error != ERROR_SUCCESS) {
      return OpenPart{parts[i], {}, error};
    }
    PSID who = nullptr;
    const bool open = Opens(descriptor,
                            i == 0   ? Guarded::kFile
                            : i == 1 ? Guarded::kFolder
                                     : Guarded::kAbove,
                            who);
    std::optional<OpenPart> part;
    if (open) {
      part = OpenPart{parts[i], AccountName(who), ERROR_SUCCESS};
    }
    LocalFree(descriptor);
    if (part) {
      return part;
    }
  }
  return std::nullopt;
}

std::optional<OpenPart> FirstPartOpenToOthers(const std::wstring& file, const ReadGuard& read) {
  const std::wstring path = FinalPath(file);
  if (path.empty()) {
    const DWORD error = GetLastError();
    return OpenPart{file, {}, error != ERROR_SUCCESS ? error : ERROR_BAD_PATHNAME};
  }
  return FirstOpenPartOfPath(path, read);
}

}  // namespace brenvale
