#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brenvale {

// The main window, described once for both front ends. Positions and sizes
// are in twips (1/1440 inch) from the top-left corner of the client area.

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  bool operator==(const Rgb&) const = default;
};

enum class ControlKind { kLabel, kTextBox, kCommandButton, kOptionButton, kSerialComponent };

struct ControlLayout {
  std::string_view name;
  ControlKind kind;
  std::u16string_view caption;
  int left;
  int top;
  int width;
  int height;
  std::optional<Rgb> background;  // none: the system's own colour for the control
  double fontPoints;
  int tabIndex;               // place in the focus order; labels never take the focus
  bool graphical = false;     // buttons painted in their background colour
  bool rightAligned = false;  // text boxes
  bool selected = false;      // option buttons
  int maxLength = 0;          // text boxes; 0 for none
  // Labels: the control whose name they give, for screen readers. The "= {}"
  // spares the controls without one GCC's -Wmissing-field-initializers.
  std::string_view names = {};  // NOLINT(readability-redundant-member-init)
};

struct FormDescription {
  std::string_view name;
  std::u16string_view caption;
  Rgb background;
  int clientWidth;
  int clientHeight;
  std::u16string_view fontFamily;
  bool boldFont;
  std::span<const ControlLayout> controls;
};

const FormDescription& Form1Description();

// What Form1 shows only while it closes and the line still carries values
// for the board, in the form's font: a line that says so, and the button
// that gives them up. Made hidden, with the window's controls.
std::span<const ControlLayout> ClosingNotice();

// The control of that name, of the form or of its closing notice; every
// name the front ends ask for exists.
const ControlLayout& Form1Control(std::string_view name);

// The label that names the control, or nullptr.
const ControlLayout* LabelOf(std::string_view control);

inline bool TakesFocus(const ControlLayout& control) {
  return control.kind != ControlKind::kLabel && control.kind != ControlKind::kSerialComponent;
}

// Twips to pixels at the given DPI, rounded to nearest: at 96 DPI a pixel is
// 15 twips.
constexpr int TwipsToPixels(int twips, int dpi) { return (twips * dpi + 720) / 1440; }

}  // namespace brenvale
