#include "form1_window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

#include "control_ids.h"
#include "newer_windows.h"
#include "system_message.h"

namespace brenvale {
namespace {

constexpr DWORD kFrameStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

COLORREF ToColorRef(Rgb rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

int Scale(int twips, UINT dpi) { return MulDiv(twips, static_cast<int>(dpi), 1440); }

// While bytes wait for the line, a timer looks at it this often, also when
// a message box's own loop runs instead of the window's; the window's loop
// itself waits for the line's own events.
constexpr UINT_PTR kLineTimer = 1;
constexpr UINT kLineLookMs = 10;

// A step of making the window that the system refused, with its reason.
[[noreturn]] void Refused(const char* what) {
  throw std::runtime_error(std::string(what) +
                           "\nMotivo indicato dal sistema: " + SystemMessage(GetLastError()));
}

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

Form1Window::Form1Window(HINSTANCE instance, std::unique_ptr<SerialBackend> serialPorts)
    : mscomm1_(std::move(serialPorts)),
      handlers_(*this, mscomm1_, messages_, [this] { DestroyWindow(hwnd_); }) {
  const FormDescription& form = Form1Description();
  formBrush_ = CreateSolidBrush(ToColorRef(form.background));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"BRENVALE");
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kForm1WindowClass;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    Refused("Impossibile registrare la classe della finestra.");
  }

  hwnd_ = CreateWindowExW(0, kForm1WindowClass, Wide(form.caption).c_str(), kFrameStyle,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                          nullptr, instance, this);
  if (hwnd_ == nullptr) {
    Refused("Impossibile creare la finestra.");
  }
  dpi_ = DpiOfWindow(hwnd_);
  CreateControls();
  MakeFonts(dpi_);
  LayOut(dpi_);
  FitWindow(dpi_);
  SetMessageOwner(hwnd_);
}

Form1Window::~Form1Window() {
  SetMessageOwner(nullptr);
  if (IsWindow(hwnd_)) {
    DestroyWindow(hwnd_);
  }
  for (auto& [layout, font] : fonts_) {
    DeleteObject(font);
  }
  for (auto& [layout, brush] : brushes_) {
    DeleteObject(brush);
  }
  DeleteObject(formBrush_);
}

// Controls are made in focus order, which is the order Tab walks. A label
// that names a control comes just before it, where Active Accessibility looks
// for the name of an edit control; the other labels come last. Labels take no
// focus.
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
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
  for (const ControlLayout* layout : order) {
    HWND control = CreateWindowExW(
        layout->kind == ControlKind::kTextBox ? WS_EX_CLIENTEDGE : 0, ClassOf(layout->kind),
        Wide(layout->caption).c_str(), StyleOf(*layout), 0, 0, 0, 0, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(Form1ControlId(layout->name))), instance,
        nullptr);
    if (control == nullptr) {
      Refused("Impossibile creare i controlli della finestra.");
    }
    controls_[layout->name] = control;
    layouts_[control] = layout;
    if (const std::optional<Rgb>& colour = layout->background) {
      brushes_[layout] = CreateSolidBrush(ToColorRef(*colour));
    }
    if (layout->kind == ControlKind::kTextBox && layout->maxLength > 0) {
      SendMessageW(control, EM_SETLIMITTEXT, static_cast<WPARAM>(layout->maxLength), 0);
    }
    if (layout->kind == ControlKind::kOptionButton) {
      SendMessageW(control, BM_SETCHECK, layout->selected ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

void Form1Window::MakeFonts(UINT dpi) {
  const FormDescription& form = Form1Description();
  for (auto& [control, layout] : layouts_) {
    const int height = -static_cast<int>(std::lround(layout->fontPoints * dpi / 72.0));
    HFONT font =
        CreateFontW(height, 0, 0, 0, form.boldFont ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_SWISS, Wide(form.fontFamily).c_str());
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (auto old = fonts_.find(layout); old != fonts_.end()) {
      DeleteObject(old->second);
    }
    fonts_[layout] = font;
  }
}

void Form1Window::LayOut(UINT dpi) {
  for (auto& [control, layout] : layouts_) {
    MoveWindow(control, Scale(layout->left, dpi), Scale(layout->top, dpi),
               Scale(layout->width, dpi), Scale(layout->height, dpi), TRUE);
  }
}

// Sizes the frame so that the client area has the size of the description.
void Form1Window::FitWindow(UINT dpi) {
  const FormDescription& form = Form1Description();
  RECT frame{0, 0, Scale(form.clientWidth, dpi), Scale(form.clientHeight, dpi)};
  AdjustWindowRectForDpi(&frame, kFrameStyle, FALSE, 0, dpi);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Form1Window::Load() {
  if (!RunHandler(mscomm1_, [this] { handlers_.Form_Load(); })) {
    return false;
  }
  mscomm1_.SetPendingOutputListener([this] {
    if (!lineFailed_) {
      SetTimer(hwnd_, kLineTimer, kLineLookMs, nullptr);
    }
  });
  return true;
}

void Form1Window::Show(int showCommand) {
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  SetFocus(Control("Command1"));
}

LRESULT CALLBACK Form1Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Form1Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->hwnd_ == nullptr) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT Form1Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(hwnd_, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, formBrush_);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      return ColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wParam);
      MakeFonts(dpi_);
      LayOut(dpi_);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ACTIVATE:
      // As a dialog does: the control that had the focus gets it back when
      // the window is active again, after a message box for one.
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND focused = GetFocus(); focused != nullptr && IsChild(hwnd_, focused)) {
          lastFocus_ = focused;
        }
      } else if (lastFocus_ != nullptr && IsWindow(lastFocus_)) {
        SetFocus(lastFocus_);
      } else {
        return DefWindowProcW(hwnd_, message, wParam, lParam);
      }
      return 0;
    case WM_TIMER:
      // Message boxes run loops of their own, which dispatch this too: the
      // line goes on while one is open.
      if (wParam == kLineTimer) {
        DrainLine();
        return 0;
      }
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_DESTROY:
      SetMessageOwner(nullptr);  // later boxes stand on their own
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

void Form1Window::OnCommand(int id, int code) {
  if (code != BN_CLICKED) {
    return;
  }
  if (id == Form1ControlId("Command1")) {
    RunHandler(mscomm1_, [this] { handlers_.Command1_Click(); });
  } else if (id == Form1ControlId("Command2")) {
    RunHandler(mscomm1_, [this] { handlers_.Command2_Click(); });
  } else if (id == Form1ControlId("Command3")) {
    RunHandler(mscomm1_, [this] { handlers_.Command3_Click(); });
  }
}

LRESULT Form1Window::ColorStatic(HDC dc, HWND control) {
  const auto layout = layouts_.find(control);
  const std::optional<Rgb> colour =
      layout != layouts_.end() ? layout->second->background : std::nullopt;
  if (!colour) {
    return DefWindowProcW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(control));
  }
  SetBkColor(dc, ToColorRef(*colour));
  SetTextColor(dc, RGB(0, 0, 0));
  return reinterpret_cast<LRESULT>(brushes_.at(layout->second));
}

// A graphical button: its face in its colour, raised or, while pressed,
// sunken, its caption wrapped and centred, a focus rectangle when focused.
void Form1Window::DrawButton(const DRAWITEMSTRUCT& item) {
  const auto layout = layouts_.find(item.hwndItem);
  if (layout == layouts_.end()) {
    return;
  }
  HDC dc = item.hDC;
  RECT face = item.rcItem;
  FillRect(dc, &face, brushes_.at(layout->second));
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  DrawEdge(dc, &face, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);

  wchar_t caption[256];
  GetWindowTextW(item.hwndItem, caption, 256);
  const HGDIOBJ oldFont = SelectObject(dc, fonts_.at(layout->second));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT text = face;
  InflateRect(&text, -3, -3);
  RECT measured = text;
  DrawTextW(dc, caption, -1, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  const int offset = ((text.bottom - text.top) - (measured.bottom - measured.top)) / 2;
  text.top += std::max(offset, 0) + (pressed ? 1 : 0);
  DrawTextW(dc, caption, -1, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  if ((item.itemState & ODS_FOCUS) != 0) {
    InflateRect(&face, -2, -2);
    DrawFocusRect(dc, &face);
  }
}

// Waits until a message comes, and meanwhile keeps the line going: for the
// write under way to end, and for the board's start and the pauses between
// commands to be over. So the window never waits on the device.
void Form1Window::WaitForMessage() {
  for (;;) {
    const bool pending = mscomm1_.PortOpen() && mscomm1_.HasPendingOutput();
    const auto held = pending ? mscomm1_.OutputHeldFor().count() : 0;
    const auto written = reinterpret_cast<HANDLE>(mscomm1_.DrainHandle());
    const DWORD woke = MsgWaitForMultipleObjectsEx(
        pending ? 1 : 0, &written,
        held > 0 ? static_cast<DWORD>(held) : (pending ? kLineLookMs : INFINITE), QS_ALLINPUT,
        MWMO_INPUTAVAILABLE);
    if (woke != WAIT_TIMEOUT && !(pending && woke == WAIT_OBJECT_0)) {
      return;  // a message
    }
    if (!DrainLine()) {
      return;
    }
  }
}

// Hands the line what is due. Once that has failed, the error is being told
// and the program ends: the line is left alone, and no box comes on another.
bool Form1Window::DrainLine() {
  KillTimer(hwnd_, kLineTimer);
  if (lineFailed_) {
    return false;
  }
  lineFailed_ = !RunHandler(mscomm1_, [this] { mscomm1_.DrainOutput(); });
  if (!lineFailed_ && mscomm1_.PortOpen() && mscomm1_.HasPendingOutput()) {
    SetTimer(hwnd_, kLineTimer, kLineLookMs, nullptr);
  }
  return !lineFailed_;
}

int Form1Window::RunMessageLoop() {
  for (;;) {
    WaitForMessage();
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        return static_cast<int>(message.wParam);
      }
      DispatchOne(message);
    }
  }
}

// Tab and the other dialog keys move the focus between the controls. Enter
// presses the focused button: the dialog manager would send it to the
// default button instead, and an owner-drawn button cannot be one.
void Form1Window::DispatchOne(MSG& message) {
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
    const auto focused = layouts_.find(GetFocus());
    if (focused != layouts_.end() && focused->second->kind == ControlKind::kCommandButton) {
      SendMessageW(focused->first, BM_CLICK, 0, 0);
      return;
    }
  }
  if (IsWindow(hwnd_) && IsDialogMessageW(hwnd_, &message)) {
    return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

std::u16string Form1Window::Text() const {
  HWND text1 = Control("Text1");
  const int length = GetWindowTextLengthW(text1);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(text1, text.data(), length + 1);
  return std::u16string(text.begin(), text.begin() + got);
}

}  // namespace brenvale
