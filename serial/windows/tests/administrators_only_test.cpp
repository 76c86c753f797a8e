// Whether a program that runs elevated sits where only the system's own
// accounts may change it: security descriptors written in SDDL, as Windows
// makes them, and the parts of a path judged from the file up.
#include "administrators_only.h"

#include <gtest/gtest.h>

// clang-format off
#include <sddl.h>
// clang-format on

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace brenvale {
namespace {

constexpr wchar_t kInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr wchar_t kUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

PSECURITY_DESCRIPTOR Descriptor(const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                   &descriptor, nullptr))
      << GetLastError() << " " << ::testing::PrintToString(sddl);
  return descriptor;
}

bool Open(const std::wstring& sddl, Guarded what) {
  PSECURITY_DESCRIPTOR descriptor = Descriptor(sddl);
  const bool open = OpenToOthers(descriptor, what);
  LocalFree(descriptor);
  return open;
}

const std::wstring installer = kInstaller;
const std::wstring user = kUser;
// As Windows makes them: an install for all users in Program Files, and
// Program Files itself, which TrustedInstaller owns.
const std::wstring kInstallFolder =
    L"O:BAG:SYD:AI(A;ID;FA;;;" + installer + L")(A;CIIOID;GA;;;" + installer +
    L")(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)"
    L"(A;ID;0x1200a9;;;BU)(A;OICIIOID;GXGR;;;BU)(A;OICIIOID;GA;;;CO)"
    L"(A;ID;0x1200a9;;;AC)(A;OICIIOID;GXGR;;;AC)";
const std::wstring kInstalledFile =
    L"O:BAG:SYD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)(A;ID;0x1200a9;;;AC)";
const std::wstring kProgramFiles =
    L"O:" + installer + L"D:P(A;;FA;;;" + installer + L")(A;CIIO;GA;;;" + installer +
    L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
    L"(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)";
// C:\, where Authenticated Users may make folders, which are theirs to change.
const std::wstring kDriveRoot =
    L"O:" + installer +
    L"D:PAI(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)(A;OICI;FA;;;SY)(A;OICIIO;GA;;;CO)"
    L"(A;OICI;0x1200a9;;;BU)(A;OICI;FA;;;BA)";

TEST(AdministratorsOnlyTest, EachRightThatChangesAFileOrAFolderForAnyoneButTheSystemsOwnCounts) {
  const struct {
    const char* what;
    std::wstring sddl;
    Guarded guarded;
    bool open;
  } cases[] = {
      {"an install for all users, in Program Files", kInstallFolder, Guarded::kFolder, false},
      {"its program", kInstalledFile, Guarded::kFile, false},
      {"Program Files, above it", kProgramFiles, Guarded::kAbove, false},
      {"C:\\, above it, where users may only add a folder", kDriveRoot, Guarded::kAbove, false},
      {"C:\\ as a program's own folder: what users make inside is theirs", kDriveRoot,
       Guarded::kFolder, true},
      {"a per-user install, in the user's own AppData",
       L"O:" + user + L"D:(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;FA;;;" + user + L")",
       Guarded::kFolder, true},
      {"a folder made at the root of C:, which Authenticated Users may change",
       L"O:BAD:AI(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)"
       L"(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
       Guarded::kFolder, true},
      {"owned by the user, though only administrators are granted anything",
       L"O:" + user + L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", Guarded::kFile, true},
      {"users may write every file that is and will be inside (inherit-only)",
       L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GW;;;BU)", Guarded::kFolder,
       true},
      {"users may rewrite its guard", L"O:BAD:P(A;;FA;;;BA)(A;;WD;;;BU)", Guarded::kFile, true},
      {"users may take it over", L"O:BAD:P(A;;FA;;;BA)(A;;WO;;;BU)", Guarded::kFile, true},
      {"users granted GENERIC_WRITE", L"O:BAD:P(A;;FA;;;BA)(A;;GW;;;BU)", Guarded::kFile, true},
      {"users granted GENERIC_ALL", L"O:BAD:P(A;;FA;;;BA)(A;;GA;;;BU)", Guarded::kAbove, true},
      {"users may append to it", L"O:BAD:P(A;;FA;;;BA)(A;;0x120004;;;BU)", Guarded::kFile, true},
      {"users may change its attributes", L"O:BAD:P(A;;FA;;;BA)(A;;0x120100;;;BU)", Guarded::kFile,
       true},
      {"users may write its extended attributes", L"O:BAD:P(A;;FA;;;BA)(A;;0x120010;;;BU)",
       Guarded::kFile, true},
      {"Authenticated Users may delete it", L"O:BAD:P(A;;FA;;;BA)(A;;SD;;;AU)", Guarded::kFile,
       true},
      {"Authenticated Users may delete the folder", L"O:BAD:P(A;;FA;;;BA)(A;;SD;;;AU)",
       Guarded::kAbove, true},
      {"Authenticated Users may delete what is inside (FILE_DELETE_CHILD)",
       L"O:BAD:P(A;;FA;;;BA)(A;;0x120040;;;AU)", Guarded::kFolder, true},
      {"the folder above lets Authenticated Users delete what is inside",
       L"O:BAD:P(A;;FA;;;BA)(A;;0x120040;;;AU)", Guarded::kAbove, true},
      {"Authenticated Users may add a folder (FILE_ADD_SUBDIRECTORY)",
       L"O:BAD:P(A;;FA;;;BA)(A;;0x120004;;;AU)", Guarded::kFolder, true},
      {"Authenticated Users may add a file", L"O:BAD:P(A;;FA;;;BA)(A;;0x120002;;;AU)",
       Guarded::kFolder, true},
      {"CREATOR OWNER granted writing the folder itself", L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;CO)",
       Guarded::kFolder, true},
      {"CREATOR OWNER granted writing the file itself", L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;CO)",
       Guarded::kFile, true},
      {"OWNER RIGHTS granted writing", L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;OW)", Guarded::kFile, true},
      {"users denied writing, and granted it too: the deny is not counted on",
       L"O:BAD:P(D;;FA;;;BU)(A;;FA;;;BA)(A;;FA;;;BU)", Guarded::kFile, true},
      {"a deny entry alone changes nothing", L"O:BAD:P(D;;FA;;;BU)(A;;FA;;;BA)", Guarded::kFolder,
       false},
      {"users may read and run it only", L"O:BAD:P(A;;FA;;;BA)(A;;0x1200a9;;;BU)", Guarded::kFile,
       false},
      {"what Everyone gets inside a folder above it is not the folder's",
       L"O:SYD:P(A;;FA;;;SY)(A;OICIIO;GA;;;WD)", Guarded::kAbove, false},
      {"no DACL at all, which lets everyone in", L"O:BA", Guarded::kFile, true},
      {"an empty DACL, which lets no one in", L"O:BAD:P", Guarded::kFolder, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Open(c.sddl, c.guarded), c.open);
  }
}

// An entry as Windows stores it, of a kind that SDDL (Wine's, at least)
// cannot spell: its header, its mask, then for an object entry its flags
// and a GUID, and its SID (twice for a compound one).
void Append(std::vector<BYTE>& bytes, const void* data, std::size_t size) {
  const std::size_t at = bytes.size();
  bytes.resize(at + size);
  std::memcpy(bytes.data() + at, data, size);
}

std::vector<BYTE> Entry(BYTE type, ACCESS_MASK mask, const wchar_t* sidText) {
  PSID sid = nullptr;
  EXPECT_TRUE(ConvertStringSidToSidW(sidText, &sid));
  std::vector<BYTE> entry(sizeof(ACE_HEADER), 0);
  Append(entry, &mask, sizeof mask);
  if (type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE) {
    const DWORD flags = ACE_OBJECT_TYPE_PRESENT;
    const GUID object{0x42, 0x42, 0x42, {0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42}};
    Append(entry, &flags, sizeof flags);
    Append(entry, &object, sizeof object);
  } else if (type == ACCESS_ALLOWED_COMPOUND_ACE_TYPE) {
    const DWORD impersonation = 1;  // COMPOUND_ACE_IMPERSONATION, and a reserved 0
    Append(entry, &impersonation, sizeof impersonation);
    Append(entry, sid, GetLengthSid(sid));
  }
  Append(entry, sid, GetLengthSid(sid));
  LocalFree(sid);
  ACE_HEADER header{type, 0, static_cast<WORD>(entry.size())};
  std::memcpy(entry.data(), &header, sizeof header);
  return entry;
}

// Owned by the Administrators group, with these entries after one that
// grants the group everything; or with a NULL DACL.
bool OpenWith(const std::vector<BYTE>* entry, Guarded what) {
  std::vector<BYTE> admins = Entry(ACCESS_ALLOWED_ACE_TYPE, FILE_ALL_ACCESS, L"BA");
  std::vector<BYTE> aclBytes(sizeof(ACL) + admins.size() + (entry ? entry->size() : 0));
  auto* acl = reinterpret_cast<ACL*>(aclBytes.data());
  EXPECT_TRUE(InitializeAcl(acl, static_cast<DWORD>(aclBytes.size()), ACL_REVISION_DS));
  EXPECT_TRUE(
      AddAce(acl, ACL_REVISION_DS, MAXDWORD, admins.data(), static_cast<DWORD>(admins.size())));
  if (entry != nullptr) {
    EXPECT_TRUE(AddAce(acl, ACL_REVISION_DS, MAXDWORD, const_cast<BYTE*>(entry->data()),
                       static_cast<DWORD>(entry->size())));
  }
  PSID owner = nullptr;
  EXPECT_TRUE(ConvertStringSidToSidW(L"BA", &owner));
  SECURITY_DESCRIPTOR descriptor{};
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&descriptor, owner, FALSE);
  SetSecurityDescriptorDacl(&descriptor, TRUE,
                            entry != nullptr || what != Guarded::kFile ? acl : nullptr, FALSE);
  const bool open = OpenToOthers(&descriptor, what);
  LocalFree(owner);
  return open;
}

TEST(AdministratorsOnlyTest, EveryKindOfAllowEntryCountsAndANullDaclLetsEveryoneIn) {
  const struct {
    const char* what;
    const wchar_t* sid;
    BYTE type;
    bool open;
  } cases[] = {
      {"a plain entry for users", L"BU", ACCESS_ALLOWED_ACE_TYPE, true},
      {"a conditional (callback) entry for users", L"BU", ACCESS_ALLOWED_CALLBACK_ACE_TYPE, true},
      {"a conditional entry for administrators only", L"BA", ACCESS_ALLOWED_CALLBACK_ACE_TYPE,
       false},
      {"an object entry for users", L"BU", ACCESS_ALLOWED_OBJECT_ACE_TYPE, true},
      {"an object entry for SYSTEM", L"SY", ACCESS_ALLOWED_OBJECT_ACE_TYPE, false},
      {"a conditional object entry for users", L"BU", ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE,
       true},
      {"a compound entry, even for SYSTEM", L"SY", ACCESS_ALLOWED_COMPOUND_ACE_TYPE, true},
      {"a deny entry for users", L"BU", ACCESS_DENIED_ACE_TYPE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> entry = Entry(c.type, FILE_GENERIC_WRITE, c.sid);
    EXPECT_EQ(OpenWith(&entry, Guarded::kFile), c.open);
  }
  EXPECT_TRUE(OpenWith(nullptr, Guarded::kFile)) << "a NULL DACL";
  EXPECT_FALSE(OpenWith(nullptr, Guarded::kFolder)) << "administrators alone";
}

// A reader of descriptors from a table of SDDL by path.
ReadGuard Table(const std::map<std::wstring, std::wstring>& guards) {
  return [guards](const std::wstring& path, PSECURITY_DESCRIPTOR* descriptor) -> DWORD {
    const auto found = guards.find(path);
    if (found == guards.end()) {
      return ERROR_FILE_NOT_FOUND;
    }
    *descriptor = Descriptor(found->second);
    return ERROR_SUCCESS;
  };
}

TEST(AdministratorsOnlyTest, TheFileItsFolderAndEveryFolderAboveThemAreJudged) {
  const std::wstring exe = L"C:\\Program Files\\Brenvale\\brenvale-imposta-com4.exe";
  const std::wstring folder = L"C:\\Program Files\\Brenvale";
  const std::wstring writable = L"O:BAD:P(A;;FA;;;BA)(A;;0x1301bf;;;AU)";
  std::map<std::wstring, std::wstring> guards{{exe, kInstalledFile},
                                              {folder, kInstallFolder},
                                              {L"C:\\Program Files", kProgramFiles},
                                              {L"C:\\", kDriveRoot}};
  EXPECT_EQ(FirstOpenPartOfPath(exe, Table(guards)), std::nullopt);

  const struct {
    const char* what;
    std::wstring path;
  } cases[] = {
      {"a writable program in a safe folder", exe},
      {"its writable folder", folder},
      {"a writable folder above them", L"C:\\Program Files"},
      {"a writable drive", L"C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::wstring, std::wstring> changed = guards;
    changed[c.path] = writable;
    const std::optional<OpenPart> part = FirstOpenPartOfPath(exe, Table(changed));
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->path, c.path);
    EXPECT_EQ(part->who, L"NT AUTHORITY\\Authenticated Users");
    EXPECT_EQ(part->error, static_cast<DWORD>(ERROR_SUCCESS));
  }
  guards.erase(L"C:\\Program Files");  // a guard that cannot be read counts as open
  const std::optional<OpenPart> unread = FirstOpenPartOfPath(exe, Table(guards));
  ASSERT_TRUE(unread.has_value());
  EXPECT_EQ(unread->path, L"C:\\Program Files");
  EXPECT_EQ(unread->error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FirstOpenPartOfPath(L"\\\\server\\share\\brenvale-imposta-com4.exe", Table(guards))
                .value_or(OpenPart{})
                .error,
            static_cast<DWORD>(ERROR_BAD_PATHNAME));
}

// The real descriptors of a file that the test's user made, as the per-user
// install is: owned by that user (Wine gives every file to its user).
TEST(AdministratorsOnlyTest, AFileThatItsUserMadeIsOpenAndAMissingOneCannotBeJudged) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("brenvale-administrators-only-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "brenvale-imposta-com4.exe";
  std::ofstream(file).put('x');
  const std::optional<OpenPart> part = FirstPartOpenToOthers(file.wstring());
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part->path, file.wstring());
  EXPECT_FALSE(part->who.empty());
  const std::optional<OpenPart> missing = FirstPartOpenToOthers((folder / "none.exe").wstring());
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brenvale
