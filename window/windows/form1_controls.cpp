#include <algorithm>
#include <optional>
#include <vector>

#include "control_ids.h"
#include "form1_window.h"
#include "form1_window_parts.h"

// The controls of Form1, made from its description.
namespace brenvale {
namespace {

// The window class and the style of each kind of control.
const wchar_t* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
      return L"STATIC";
    case ControlKind::kTextBox:
      return L"EDIT";
    default:
      return L"BUTTON";
  }
}

DWORD StyleOf(const ControlLayout& layout) {
  DWORD style = WS_CHILD | WS_VISIBLE | (TakesFocus(layout) ? WS_TABSTOP : 0);
  switch (layout.kind) {
    case ControlKind::kLabel:
      return style | SS_LEFT | SS_NOPREFIX;
    case ControlKind::kTextBox:
      return style | WS_BORDER | ES_AUTOHSCROLL | (layout.rightAligned ? ES_RIGHT : ES_LEFT);
    case ControlKind::kCommandButton:
      return style | (layout.graphical ? BS_OWNERDRAW : BS_PUSHBUTTON);
    case ControlKind::kOptionButton:
      return style | BS_AUTORADIOBUTTON | WS_GROUP;
    case ControlKind::kSerialComponent:
      return 0;
  }
  return style;
}

}  // namespace

// Controls are made in focus order, which is the order Tab walks. A label
// that names a control comes just before it, where Active Accessibility looks
// for the name of an edit control; the other labels come last. Labels take no
// focus. The closing notice comes after all, hidden.
void Form1Window::CreateControls() {
  std::vector<const ControlLayout*> focusable;
  std::vector<const ControlLayout*> captions;
  for (const ControlLayout& layout : Form1Description().controls) {
    if (TakesFocus(layout)) {
      focusable.push_back(&layout);
    } else if (layout.kind == ControlKind::kLabel && layout.names.empty()) {
      captions.push_back(&layout);
    }
  }
  std::stable_sort(
      focusable.begin(), focusable.end(),
      [](const ControlLayout* a, const ControlLayout* b) { return a->tabIndex < b->tabIndex; });
  std::vector<const ControlLayout*> order;
  for (const ControlLayout* layout : focusable) {
    if (const ControlLayout* label = LabelOf(layout->name)) {
      order.push_back(label);
    }
    order.push_back(layout);
  }
  order.insert(order.end(), captions.begin(), captions.end());
  for (const ControlLayout& layout : ClosingNotice()) {
    order.push_back(&layout);
  }
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
  for (const ControlLayout* layout : order) {
    HWND control = CreateWindowExW(
        layout->kind == ControlKind::kTextBox ? WS_EX_CLIENTEDGE : 0, ClassOf(layout->kind),
        Wide(layout->caption).c_str(), StyleOf(*layout), 0, 0, 0, 0, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(Form1ControlId(layout->name))), instance,
        nullptr);
    if (control == nullptr) {
      form1_window::Refused("Impossibile creare i controlli della finestra.");
    }
    controls_[layout->name] = control;
    layouts_[control] = layout;
    if (const std::optional<Rgb>& colour = layout->background) {
      brushes_[layout] = CreateSolidBrush(form1_window::ToColorRef(*colour));
    }
    if (layout->kind == ControlKind::kTextBox) {
      // 0: as much as the control can hold, so that a paste stays whole
      // (the default limit would cut it to another number).
      SendMessageW(control, EM_SETLIMITTEXT, static_cast<WPARAM>(layout->maxLength), 0);
    }
    if (layout->kind == ControlKind::kOptionButton) {
      SendMessageW(control, BM_SETCHECK, layout->selected ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  for (const ControlLayout& layout : ClosingNotice()) {
    ShowWindow(Control(layout.name), SW_HIDE);
  }
}

}  // namespace brenvale
