#pragma once

#include <string_view>

#include "form1_layout.h"

namespace brenvale {

// The window class of Form1, by which tools find its window.
inline constexpr wchar_t kForm1WindowClass[] = L"BrenvaleForm1";

// The child-window ID of each control: its place in Form1's description,
// from 100 on, and after those the closing notice's, so that tools and tests
// can find it with GetDlgItem.
inline int Form1ControlId(std::string_view name) {
  int id = 100;
  for (const auto& controls : {Form1Description().controls, ClosingNotice()}) {
    for (const ControlLayout& control : controls) {
      if (control.name == name) {
        return id;
      }
      ++id;
    }
  }
  return 0;
}

}  // namespace brenvale
