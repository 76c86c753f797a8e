#include "loader_window_layout.h"

#include <array>
#include <cstdlib>

namespace brenvale::upload {
namespace {

using enum LoaderControlKind;

// clang-format off
constexpr std::array<LoaderControl, 7> kControls{{
    {.name = "Board", .kind = kLabel, .text = "Cerco la scheda...",
     .left = 12, .top = 12, .width = 456, .height = 20},
    {.name = "ReportCaption", .kind = kLabel, .text = "Dettagli:",
     .left = 12, .top = 40, .width = 456, .height = 18, .names = "Report"},
    {.name = "Report", .kind = kReport, .text = "",
     .left = 12, .top = 60, .width = 456, .height = 144, .tabIndex = 2},
    {.name = "Step", .kind = kLabel, .text = "Avanzamento",
     .left = 12, .top = 214, .width = 456, .height = 18, .names = "Progress"},
    {.name = "Progress", .kind = kProgressBar, .text = "",
     .left = 12, .top = 234, .width = 456, .height = 18},
    {.name = "Upload", .kind = kButton, .text = "Carica",
     .left = 268, .top = 266, .width = 96, .height = 28, .tabIndex = 0},
    {.name = "Close", .kind = kButton, .text = "Chiudi",
     .left = 372, .top = 266, .width = 96, .height = 28, .tabIndex = 1},
}};
// clang-format on

constexpr LoaderWindowDescription kWindow{.caption = "Carica lo sketch su Arduino",
                                          .clientWidth = 480,
                                          .clientHeight = 306,
                                          .fontPoints = 9,
                                          .controls = kControls};

}  // namespace

const LoaderWindowDescription& LoaderWindowLayout() { return kWindow; }

const LoaderControl& LoaderControlNamed(std::string_view name) {
  for (const LoaderControl& control : kControls) {
    if (control.name == name) {
      return control;
    }
  }
  std::abort();
}

const LoaderControl* LoaderLabelOf(std::string_view control) {
  for (const LoaderControl& label : kControls) {
    if (label.kind == kLabel && label.names == control) {
      return &label;
    }
  }
  return nullptr;
}

}  // namespace brenvale::upload
