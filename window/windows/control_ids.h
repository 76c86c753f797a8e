#pragma once

#include <string_view>

#include "form1_layout.h"

namespace brenvale {

// The window class of Form1, by which tools find its window.
inline constexpr wchar_t kForm1WindowClass[] = L"BrenvaleForm1";

// The child-window ID of each control: its place in Form1's description,
// from 100 on, so that tools and tests can find it with GetDlgItem.
inline int Form1ControlId(std::string_view name) {
  const auto controls = Form1Description().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].name == name) {
      return 100 + static_cast<int>(i);
    }
  }
  return 0;
}

}  // namespace brenvale
