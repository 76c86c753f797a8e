#include "dll_search.h"

#include <gtest/gtest.h>

// clang-format off
#include <sddl.h>
// clang-format on

#include <string>

#include "newer_windows.h"

// Whether the helper may go on elevated from its folder, where the system
// cannot keep the folder out of the DLL search.
namespace brenvale::com4_setup {
namespace {

constexpr wchar_t kInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr wchar_t kUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

bool Writable(const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                   &descriptor, nullptr))
      << GetLastError();
  const bool writable = WritableByOthersThanAdministrators(descriptor);
  LocalFree(descriptor);
  return writable;
}

// The folders as Windows makes them, in SDDL.
TEST(DllSearchTest, OnlyAFolderThatNoOneButTheSystemsOwnAccountsMayWriteIsSafe) {
  const std::wstring installer = kInstaller;
  const std::wstring user = kUser;
  const struct {
    const char* what;
    std::wstring sddl;
    bool writable;
  } folders[] = {
      {"an install for all users, in Program Files",
       L"O:BAG:SYD:AI(A;ID;FA;;;" + installer + L")(A;CIIOID;GA;;;" + installer +
           L")(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)"
           L"(A;ID;0x1200a9;;;BU)(A;OICIIOID;GXGR;;;BU)(A;OICIIOID;GA;;;CO)",
       false},
      {"Program Files itself, owned by TrustedInstaller",
       L"O:" + installer + L"D:P(A;;FA;;;" + installer + L")(A;;0x1301bf;;;SY)(A;;0x1301bf;;;BA)" +
           L"(A;;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)",
       false},
      {"users may write only what they will make inside",
       L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GW;;;BU)", false},
      {"a per-user install, in the user's own AppData",
       L"O:" + user + L"D:(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;FA;;;" + user + L")", true},
      {"a folder made at the root of C:, which Authenticated Users may change",
       L"O:BAD:AI(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)"
       L"(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
       true},
      {"owned by the user, though only administrators are granted anything",
       L"O:" + user + L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", true},
      {"users may only rewrite its guard", L"O:BAD:P(A;;FA;;;BA)(A;;WD;;;BU)", true},
      {"users granted GENERIC_WRITE", L"O:BAD:P(A;;FA;;;BA)(A;;GW;;;BU)", true},
      {"no DACL at all, which lets everyone in", L"O:BA", true},
      {"an empty DACL, which lets no one in", L"O:BAD:P", false},
  };
  for (const auto& folder : folders) {
    SCOPED_TRACE(folder.what);
    EXPECT_EQ(Writable(folder.sddl), folder.writable);
  }
}

// A folder that the test's user may write, as the per-user install is.
std::wstring UsersFolder() {
  wchar_t temp[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  EXPECT_GT(length, 0u);
  std::wstring folder = std::wstring(temp, length) + L"brenvale-dll-search-test";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

TEST(DllSearchTest, OnTheOldestWindowsItRefusesAFolderThatItsUserMayWrite) {
  const std::wstring folder = UsersFolder();
  PretendOldestWindows(true);
  const std::wstring refusal = LimitDllSearch(folder);
  PretendOldestWindows(false);
  for (const std::wstring& part :
       {L"COM4 non è stata assegnata alla scheda: su questo Windows il programma, che funziona "
        L"come "
        L"amministratore, caricherebbe anche le librerie (DLL) della sua cartella, " +
            folder + L", che non solo un amministratore può modificare.",
        std::wstring(L"KB2533623"), std::wstring(L"installa Brenvale per tutti gli utenti")}) {
    EXPECT_NE(refusal.find(part), std::wstring::npos) << ::testing::PrintToString(refusal);
  }
  // Where the system limits the search, the same folder is no reason.
  EXPECT_EQ(LimitDllSearch(folder), L"");
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace brenvale::com4_setup
