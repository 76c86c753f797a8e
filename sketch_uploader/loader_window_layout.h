#pragma once

#include <span>
#include <string_view>

namespace brenvale::upload {

// The loader's window, "Carica lo sketch su Arduino", described once for
// both front ends. Positions and sizes are pixels at 96 DPI from the
// top-left corner of the client area; texts are UTF-8.

enum class LoaderControlKind { kLabel, kReport, kProgressBar, kButton, kChoice };

struct LoaderControl {
  std::string_view name;
  LoaderControlKind kind;
  std::string_view text;
  int left;
  int top;
  int width;
  int height;
  int tabIndex = -1;      // place in the focus order; -1 for none
  bool hidden = false;    // until the panel shows it
  bool disabled = false;  // until the panel enables it
  int lines = 1;          // labels: the lines of text it holds, wrapped, from its top
  // Labels: the control whose name they give, for screen readers.
  std::string_view names = {};  // NOLINT(readability-redundant-member-init)
};

struct LoaderWindowDescription {
  std::string_view caption;
  int clientWidth;
  int clientHeight;
  double fontPoints;  // the system's dialog font, at this size
  std::span<const LoaderControl> controls;
};

const LoaderWindowDescription& LoaderWindowLayout();

// The control of that name; every name the front ends ask for exists.
const LoaderControl& LoaderControlNamed(std::string_view name);

// The label that names the control, or nullptr.
const LoaderControl* LoaderLabelOf(std::string_view control);

}  // namespace brenvale::upload
