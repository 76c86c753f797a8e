#include "loader_window_layout.h"

#include <array>
#include <cstdlib>

namespace brenvale::upload {
namespace {

using enum LoaderControlKind;

// clang-format off
// Under the list: the board found, then what is wrong or going on and the
// one thing to do, then the details in their box.
constexpr std::array<LoaderControl, 13> kControls{{
    {.name = "PortCaption", .kind = kLabel, .text = "Porta:",
     .left = 12, .top = 17, .width = 48, .height = 18, .names = "Port"},
    {.name = "Port", .kind = kChoice, .text = "",
     .left = 64, .top = 13, .width = 300, .height = 24, .tabIndex = 0},
    {.name = "Refresh", .kind = kButton, .text = "Aggiorna",
     .left = 372, .top = 11, .width = 96, .height = 28, .tabIndex = 1},
    {.name = "Board", .kind = kLabel, .text = "Cerco la scheda...",
     .left = 12, .top = 46, .width = 456, .height = 20},
    {.name = "Status", .kind = kLabel, .text = "",
     .left = 12, .top = 70, .width = 456, .height = 36, .lines = 2},
    {.name = "Action", .kind = kLabel, .text = "",
     .left = 12, .top = 108, .width = 456, .height = 52, .lines = 3},
    {.name = "ReportCaption", .kind = kLabel, .text = "Dettagli:",
     .left = 12, .top = 164, .width = 456, .height = 18, .names = "Report"},
    {.name = "Report", .kind = kReport, .text = "",
     .left = 12, .top = 184, .width = 456, .height = 84, .tabIndex = 2},
    {.name = "Step", .kind = kLabel, .text = "Avanzamento",
     .left = 12, .top = 278, .width = 456, .height = 18, .names = "Progress"},
    {.name = "Progress", .kind = kProgressBar, .text = "",
     .left = 12, .top = 298, .width = 456, .height = 18},
    {.name = "Start", .kind = kButton, .text = "Avvia Brenvale",
     .left = 12, .top = 330, .width = 128, .height = 28, .tabIndex = 3, .hidden = true},
    {.name = "Upload", .kind = kButton, .text = "Carica",
     .left = 268, .top = 330, .width = 96, .height = 28, .tabIndex = 4,
     .disabled = true},
    {.name = "Close", .kind = kButton, .text = "Chiudi",
     .left = 372, .top = 330, .width = 96, .height = 28, .tabIndex = 5},
}};
// clang-format on

constexpr LoaderWindowDescription kWindow{.caption = "Carica lo sketch su Arduino",
                                          .clientWidth = 480,
                                          .clientHeight = 370,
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
