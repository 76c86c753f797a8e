#pragma once

#include <functional>
#include <optional>
#include <string>

#include "windows_api.h"

// Whether a program that runs elevated (the COM4 helper) sits where only
// SYSTEM, the Administrators group and TrustedInstaller may change it: its
// own file, its folder and every folder above them. Brenvale asks before it
// starts the helper, and the helper asks again as its first step.
namespace brenvale {

// What a security descriptor guards, for which rights let it be changed.
enum class Guarded {
  kFile,    // the program: its data, attributes, its removal or its guard
  kFolder,  // the program's folder: also a file or folder added, a child removed
  kAbove,   // a folder above it: a child removed, and so replaced, or its guard
};

// Whether an account other than SYSTEM, Administrators and TrustedInstaller
// may change what the descriptor guards: as its owner, or through any
// allow entry of its DACL (of any kind, conditional or for an object too)
// with rights that change it. For a program's folder the entries that its
// files and folders will inherit count too. Deny entries are not counted
// on. A missing DACL lets everyone in.
bool OpenToOthers(PSECURITY_DESCRIPTOR descriptor, Guarded what);

// The part of a path that others may change, and who.
struct OpenPart {
  std::wstring path;
  std::wstring who;             // the account as Windows names it; "" where unknown
  DWORD error = ERROR_SUCCESS;  // where its guard could not be read: the system's reason
};

// A part's security descriptor, to free with LocalFree, or the system's
// error: GetNamedSecurityInfoW's owner and DACL, unless the tests say.
using ReadGuard = std::function<DWORD(const std::wstring& path, PSECURITY_DESCRIPTOR* descriptor)>;
DWORD ReadSystemGuard(const std::wstring& path, PSECURITY_DESCRIPTOR* descriptor);

// The first of the file, its folder and the folders above them up to its
// drive's root that others may change; none where only the system's own
// accounts may. The path is followed to where the file really is (through
// links, junctions and substituted drives); a network folder counts as open.
std::optional<OpenPart> FirstPartOpenToOthers(const std::wstring& file,
                                              const ReadGuard& read = ReadSystemGuard);

// The same for the path as given, not followed: for the tests, which judge
// paths that need not exist.
std::optional<OpenPart> FirstOpenPartOfPath(const std::wstring& file, const ReadGuard& read);

}  // namespace brenvale
