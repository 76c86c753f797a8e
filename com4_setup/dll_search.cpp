#include "dll_search.h"

// clang-format off
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include "newer_windows.h"
#include "system_message.h"

namespace brenvale::com4_setup {
namespace {

// Writing a file into the folder, or taking over its guard.
constexpr ACCESS_MASK kWriting =
    FILE_ADD_FILE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// TrustedInstaller's service SID, which owns the system's own folders.
constexpr wchar_t kTrustedInstaller[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// SYSTEM, the Administrators group, TrustedInstaller; and CREATOR OWNER and
// OWNER RIGHTS, which stand for the owner, who is judged on its own.
bool IsSystemsOwn(PSID sid) {
  for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid,
                                         WinCreatorOwnerSid, WinCreatorOwnerRightsSid}) {
    if (IsWellKnownSid(sid, type)) {
      return true;
    }
  }
  PSID installer = nullptr;
  if (!ConvertStringSidToSidW(kTrustedInstaller, &installer)) {
    return false;
  }
  const bool same = EqualSid(sid, installer) != FALSE;
  LocalFree(installer);
  return same;
}

}  // namespace

bool WritableByOthersThanAdministrators(PSECURITY_DESCRIPTOR descriptor) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == nullptr ||
      !IsSystemsOwn(owner)) {
    return true;  // its owner may grant itself anything
  }
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present ||
      dacl == nullptr) {
    return true;
  }
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) {
      return true;
    }
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kWriting) != 0 && !IsSystemsOwn(&allowed->SidStart)) {
      return true;
    }
  }
  return false;
}

std::wstring LimitDllSearch(const std::wstring& folder) {
  if (RestrictDllSearchToSystem32()) {
    return {};
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, nullptr, nullptr, &descriptor);
  const bool writable = error != ERROR_SUCCESS || WritableByOthersThanAdministrators(descriptor);
  LocalFree(descriptor);
  if (!writable) {
    return {};
  }
  std::wstring text =
      L"COM4 non è stata assegnata alla scheda: su questo Windows il programma, che funziona come "
      L"amministratore, caricherebbe anche le librerie (DLL) della sua cartella, " +
      folder +
      L", che non solo un amministratore può modificare.\n\nPer farlo in sicurezza installa "
      L"l'aggiornamento KB2533623 di Windows 7 (con Windows Update), oppure installa Brenvale per "
      L"tutti gli utenti, e prova di nuovo. Puoi anche assegnare COM4 alla scheda a mano, in "
      L"Gestione "
      L"dispositivi, come dice la guida (capitolo 4).";
  if (error != ERROR_SUCCESS) {
    text += L"\n\nLa cartella non dice chi può modificarla.\nMotivo indicato dal sistema: " +
            WideFromUtf8(SystemMessage(error));
  }
  return text;
}

}  // namespace brenvale::com4_setup
