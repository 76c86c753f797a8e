#include "setup_prompts.h"

#include "setupapi_include.h"

namespace brenvale::com4_setup {
namespace {

constexpr UINT kFront = MB_TASKMODAL | MB_SETFOREGROUND;

}  // namespace

void MessageBoxPrompts::Done(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"Brenvale", MB_OK | MB_ICONINFORMATION | kFront);
}

void MessageBoxPrompts::Refused(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"Brenvale", MB_OK | MB_ICONERROR | kFront);
}

bool MessageBoxPrompts::Ask(const std::wstring& text) {
  return MessageBoxW(nullptr, text.c_str(), L"Brenvale",
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | kFront) == IDYES;
}

}  // namespace brenvale::com4_setup
