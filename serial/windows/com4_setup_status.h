#pragma once

// What brenvale-imposta-com4.exe, the elevated helper that makes the board
// COM4, ends with: the contract between the helper (com4_setup/) and the
// program's report of a missing COM4 (window/windows/), which starts it.
// It lives here, beneath both, so that neither reaches into the other.
namespace brenvale::com4_setup {

inline constexpr wchar_t kHelperExe[] = L"brenvale-imposta-com4.exe";

enum Status : unsigned long {
  kReady = 0,        // the board is COM4 now, and Brenvale can open it
  kRefused = 1,      // nothing was changed, or a step failed; the user was told why
  kDeclined = 2,     // the user chose to leave COM4 to the device that reserved it
  kReplugBoard = 3,  // the board is COM4 once it is unplugged and plugged in again
  // Others than the system's own accounts may change the helper's file or a
  // folder above it: it did nothing, and showed nothing (Brenvale tells why).
  kUnsafePlace = 4,
};

}  // namespace brenvale::com4_setup
