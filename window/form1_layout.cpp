#include "form1_layout.h"

#include <array>
#include <cstdlib>

namespace brenvale {
namespace {

constexpr Rgb kOrange{255, 128, 0};

using enum ControlKind;

// clang-format off
constexpr std::array<ControlLayout, 9> kControls{{
    {.name = "Label2", .kind = kLabel, .caption = u"N",
     .left = 1680, .top = 1200, .width = 375, .height = 375,
     .background = kOrange, .fontPoints = 13.5, .tabIndex = 5,
     .names = "Text1"},
    {.name = "Text1", .kind = kTextBox, .caption = u"",
     .left = 2160, .top = 1200, .width = 1575, .height = 375,
     .background = std::nullopt, .fontPoints = 13.5, .tabIndex = 7,
     .rightAligned = true},
    {.name = "Label3", .kind = kLabel, .caption = u"Digita N (D.C.) compreso tra 0 e 255",
     .left = 3840, .top = 1200, .width = 4695, .height = 375,
     .background = kOrange, .fontPoints = 12, .tabIndex = 6},
    {.name = "Label1", .kind = kLabel, .caption = u"Duty Cycle% = N*100/255",
     .left = 1920, .top = 1920, .width = 2415, .height = 255,
     .background = kOrange, .fontPoints = 8.25, .tabIndex = 4},
    {.name = "Command1", .kind = kCommandButton, .caption = u"Invia Duty Cycle a Arduino Uno",
     .left = 1320, .top = 3240, .width = 2655, .height = 975,
     .background = Rgb{255, 0, 0}, .fontPoints = 13.5, .tabIndex = 0,
     .graphical = true},
    {.name = "Command2", .kind = kCommandButton, .caption = u"Azzera Duty Cycle",
     .left = 4560, .top = 3240, .width = 2415, .height = 975,
     .background = Rgb{192, 0, 192}, .fontPoints = 13.5, .tabIndex = 2,
     .graphical = true},
    {.name = "Command3", .kind = kCommandButton, .caption = u"Esci",
     .left = 7560, .top = 3240, .width = 2415, .height = 975,
     .background = Rgb{128, 128, 255}, .fontPoints = 13.5, .tabIndex = 3,
     .graphical = true},
    {.name = "Option1", .kind = kOptionButton, .caption = u"COM4",
     .left = 600, .top = 4680, .width = 1455, .height = 495,
     .background = kOrange, .fontPoints = 12, .tabIndex = 1,
     .selected = true},
    // Not visible while the program runs.
    {.name = "MSComm1", .kind = kSerialComponent, .caption = u"",
     .left = 0, .top = 0, .width = 0, .height = 0,
     .background = std::nullopt, .fontPoints = 0, .tabIndex = -1},
}};
// Shown only while the window closes and the line still carries the last
// values: the line that says so, across the form, and the button that gives
// them up, below "Esci".
constexpr std::array<ControlLayout, 2> kClosingNotice{{
    {.name = "Label4", .kind = kLabel,
     .caption = u"Brenvale sta inviando gli ultimi valori alla scheda...",
     .left = 1320, .top = 2520, .width = 8655, .height = 375,
     .background = kOrange, .fontPoints = 12, .tabIndex = 9},
    {.name = "Command4", .kind = kCommandButton, .caption = u"Interrompi",
     .left = 7560, .top = 4680, .width = 2415, .height = 495,
     .background = std::nullopt, .fontPoints = 12, .tabIndex = 8},
}};
// clang-format on

constexpr FormDescription kForm1{.name = "Form1",
                                 .caption = u"Invia Duty Cycle a Arduino Uno",
                                 .background = kOrange,
                                 .clientWidth = 10815,
                                 .clientHeight = 5700,
                                 .fontFamily = u"MS Sans Serif",
                                 .boldFont = true,
                                 .controls = kControls};

}  // namespace

const FormDescription& Form1Description() { return kForm1; }

const ControlLayout* LabelOf(std::string_view control) {
  for (const ControlLayout& label : kControls) {
    if (label.kind == ControlKind::kLabel && label.names == control) {
      return &label;
    }
  }
  return nullptr;
}

std::span<const ControlLayout> ClosingNotice() { return kClosingNotice; }

const ControlLayout& Form1Control(std::string_view name) {
  for (const auto& controls : {std::span<const ControlLayout>(kControls), ClosingNotice()}) {
    for (const ControlLayout& control : controls) {
      if (control.name == name) {
        return control;
      }
    }
  }
  std::abort();
}

}  // namespace brenvale
