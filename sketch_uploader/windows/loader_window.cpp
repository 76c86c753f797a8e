#include "loader_window.h"

#include <commctrl.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "newer_windows.h"
#include "system_message.h"
#include "task_dialog.h"

namespace brenvale::upload {
namespace {

constexpr DWORD kFrameStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// Tells the window's thread that tasks are waiting.
constexpr UINT kTasksPosted = WM_APP + 1;

int Scale(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

const wchar_t* ClassOf(LoaderControlKind kind) {
  switch (kind) {
    case LoaderControlKind::kLabel:
      return L"STATIC";
    case LoaderControlKind::kReport:
      return L"EDIT";
    case LoaderControlKind::kProgressBar:
      return PROGRESS_CLASSW;
    case LoaderControlKind::kChoice:
      return WC_COMBOBOXW;
    case LoaderControlKind::kButton:
      break;
  }
  return L"BUTTON";
}

DWORD StyleOf(const LoaderControl& layout) {
  const DWORD style = WS_CHILD | (layout.hidden ? 0 : WS_VISIBLE) |
                      (layout.disabled ? WS_DISABLED : 0) | (layout.tabIndex >= 0 ? WS_TABSTOP : 0);
  switch (layout.kind) {
    case LoaderControlKind::kLabel:
      return style | SS_LEFT | SS_NOPREFIX;
    case LoaderControlKind::kReport:
      return style | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    case LoaderControlKind::kProgressBar:
      return style | PBS_SMOOTH;
    case LoaderControlKind::kChoice:
      return style | WS_VSCROLL | CBS_DROPDOWNLIST;
    case LoaderControlKind::kButton:
      break;
  }
  return style | BS_PUSHBUTTON;
}

// An edit control breaks lines at CRLF only.
std::wstring WithCrLf(const std::string& text) {
  std::wstring wide;
  for (const wchar_t c : WideFromUtf8(text)) {
    if (c == L'\n') {
      wide += L'\r';
    }
    wide += c;
  }
  return wide;
}

}  // namespace

LoaderWindow::LoaderWindow(HINSTANCE instance, const LoaderOptions& options)
    : panel_(*this, options) {
  INITCOMMONCONTROLSEX common{sizeof common, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);
  hwnd_ = CreateTopWindow({.instance = instance,
                           .name = kLoaderWindowClass,
                           .background = GetSysColorBrush(COLOR_BTNFACE),
                           .icon = nullptr},
                          WideFromUtf8(LoaderWindowLayout().caption), kFrameStyle, *this);
  dpi_ = DpiOfWindow(hwnd_);
  CreateControls();
  LayOut(dpi_);
  FitWindow(dpi_);
}

LoaderWindow::~LoaderWindow() {
  if (IsWindow(hwnd_) != 0) {
    DestroyWindow(hwnd_);
  }
  DeleteObject(font_);
}

// Controls are made in focus order, which is the order Tab walks. A label
// that names a control comes just before it, where Active Accessibility
// looks for its name; the other labels come first.
void LoaderWindow::CreateControls() {
  std::vector<const LoaderControl*> order;
  std::vector<const LoaderControl*> focusable;
  for (const LoaderControl& layout : LoaderWindowLayout().controls) {
    if (layout.tabIndex >= 0 || layout.kind == LoaderControlKind::kProgressBar) {
      focusable.push_back(&layout);
    } else if (layout.names.empty()) {
      order.push_back(&layout);
    }
  }
  // The bar takes no focus: it goes last.
  std::stable_sort(focusable.begin(), focusable.end(),
                   [](const LoaderControl* a, const LoaderControl* b) {
                     return static_cast<unsigned>(a->tabIndex) < static_cast<unsigned>(b->tabIndex);
                   });
  for (const LoaderControl* layout : focusable) {
    if (const LoaderControl* label = LoaderLabelOf(layout->name)) {
      order.push_back(label);
    }
    order.push_back(layout);
  }
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
  for (const LoaderControl* layout : order) {
    HWND control = CreateWindowExW(
        layout->kind == LoaderControlKind::kReport ? WS_EX_CLIENTEDGE : 0, ClassOf(layout->kind),
        WideFromUtf8(layout->text).c_str(), StyleOf(*layout), 0, 0, 0, 0, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(LoaderControlId(layout->name))), instance,
        nullptr);
    if (control == nullptr) {
      RefusedBySystem("Impossibile creare i controlli della finestra.");
    }
    controls_[layout->name] = control;
  }
  SendMessageW(Control("Progress"), PBM_SETRANGE32, 0, 100);
}

// The controls at the window's DPI, in the system's message font at the
// description's size.
void LoaderWindow::LayOut(UINT dpi) {
  HFONT font = CreateFontW(
      -MulDiv(static_cast<int>(LoaderWindowLayout().fontPoints * 10), static_cast<int>(dpi), 720),
      0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
  for (const LoaderControl& layout : LoaderWindowLayout().controls) {
    HWND control = Control(layout.name);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // A drop-down list's height is that of its field with the list open.
    const int height =
        layout.kind == LoaderControlKind::kChoice ? layout.height * 8 : layout.height;
    MoveWindow(control, Scale(layout.left, dpi), Scale(layout.top, dpi), Scale(layout.width, dpi),
               Scale(height, dpi), TRUE);
  }
  if (font_ != nullptr) {
    DeleteObject(font_);
  }
  font_ = font;
}

// Sizes the frame so that the client area has the size of the description.
void LoaderWindow::FitWindow(UINT dpi) {
  const LoaderWindowDescription& window = LoaderWindowLayout();
  RECT frame{0, 0, Scale(window.clientWidth, dpi), Scale(window.clientHeight, dpi)};
  AdjustWindowRectForDpi(&frame, kFrameStyle, FALSE, 0, dpi);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void LoaderWindow::Show(int showCommand) {
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  SetFocus(Control("Port"));
  Post([this] { SetIcons(); });
  panel_.Look();
}

// Once the window shows: under Wine the icon, made into the window's X
// property of every size, would cost the first show a tenth of its time.
void LoaderWindow::SetIcons() {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
  for (const auto& [which, width, height] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON},
                                             std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
    HANDLE icon = LoadImageW(instance, L"BRENVALE", IMAGE_ICON, GetSystemMetrics(width),
                             GetSystemMetrics(height), LR_SHARED);
    SendMessageW(hwnd_, WM_SETICON, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(icon));
  }
}

LRESULT LoaderWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CLOSE:  // the title bar's button, and Alt+F4
      MayClose();
      return 0;
    case WM_DEVICECHANGE:  // a board plugged in, or out
      panel_.LookAgain();
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      // The labels and the read-only box on the window's own face.
      auto* dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        panel_.LookAgain();
      }
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wParam);
      LayOut(dpi_);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case kTasksPosted:
      RunPosted();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

void LoaderWindow::OnCommand(int id, int code) {
  if (id == LoaderControlId("Port")) {
    OnListCommand(code);
  } else if (code != BN_CLICKED) {
    return;
  } else if (id == LoaderControlId("Upload")) {
    panel_.Upload();
  } else if (id == LoaderControlId("Refresh")) {
    panel_.Look();
  } else if (id == LoaderControlId("Start")) {
    panel_.StartBrenvale();
  } else if (id == LoaderControlId("Close") || id == IDCANCEL) {
    MayClose();
  }
}

// A choice in the list reaches the panel once it is made: with the list
// closed, as soon as it changes; with the list open, when Enter or a click
// takes it (the arrows only move through the list). Esc, or a click
// elsewhere, closes the open list and leaves the choice as it was.
void LoaderWindow::OnListCommand(int code) {
  HWND list = Control("Port");
  if (code == CBN_SELENDCANCEL) {
    SendMessageW(list, CB_SETCURSEL, chosen_, 0);
    return;
  }
  if (code != CBN_SELENDOK && (code != CBN_SELCHANGE || ListDropped())) {
    return;
  }
  const LRESULT chosen = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (chosen != CB_ERR && static_cast<WPARAM>(chosen) != chosen_) {
    chosen_ = static_cast<WPARAM>(chosen);
    panel_.Choose(chosen_);
  }
}

void LoaderWindow::MayClose() {
  if (panel_.MayClose()) {
    DestroyWindow(hwnd_);
  }
}

// Whether the list of ports is open: it takes Esc, which closes it, and
// Enter, which takes the entry chosen in it.
bool LoaderWindow::ListDropped() const {
  return SendMessageW(Control("Port"), CB_GETDROPPEDSTATE, 0, 0) != FALSE;
}

// Enter and Esc as the window takes them; false for any other message.
bool LoaderWindow::TookDialogKey(const MSG& message) {
  if (message.message != WM_KEYDOWN ||
      (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE) || IsWindow(hwnd_) == 0 ||
      IsChild(hwnd_, message.hwnd) == 0 || ListDropped()) {
    return false;
  }
  if (message.wParam == VK_ESCAPE) {
    MayClose();
    return true;
  }
  HWND focused = GetFocus();
  wchar_t kind[16] = {};
  GetClassNameW(focused, kind, 16);
  HWND pressed = lstrcmpiW(kind, L"Button") == 0 ? focused : Control("Upload");
  if (IsWindowEnabled(pressed) != 0) {
    SendMessageW(pressed, BM_CLICK, 0, 0);
  }
  return true;
}

// Tab and the other dialog keys move the focus between the controls. Esc
// closes the window, wherever the focus is (the report box would keep it).
// Enter presses the focused button, and elsewhere "Carica", as a dialog's
// default button. With the list of ports open, both are the list's.
int LoaderWindow::RunMessageLoop() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (TookDialogKey(message)) {
      continue;
    }
    if (IsWindow(hwnd_) != 0 && IsDialogMessageW(hwnd_, &message) != 0) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

void LoaderWindow::RunPosted() {
  for (;;) {
    std::function<void()> task;
    {
      const std::lock_guard<std::mutex> hold(postedLock_);
      if (posted_.empty()) {
        return;
      }
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
  }
}

void LoaderWindow::SetText(std::string_view control, const std::string& text) {
  SetWindowTextW(Control(control), WithCrLf(text).c_str());
}

void LoaderWindow::SetProgress(int percent) {
  SendMessageW(Control("Progress"), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void LoaderWindow::SetEnabled(std::string_view control, bool enabled) {
  HWND window = Control(control);
  // A disabled control keeps no focus: it moves on to the next, as in a dialog.
  if (!enabled && GetFocus() == window) {
    SetFocus(GetNextDlgTabItem(hwnd_, window, FALSE));
  }
  EnableWindow(window, enabled ? TRUE : FALSE);
}

void LoaderWindow::SetShown(std::string_view control, bool shown) {
  ShowWindow(Control(control), shown ? SW_SHOW : SW_HIDE);
}

void LoaderWindow::SetChoices(std::string_view control, const std::vector<std::string>& entries,
                              std::size_t chosen) {
  HWND choice = Control(control);
  SendMessageW(choice, CB_RESETCONTENT, 0, 0);
  for (const std::string& entry : entries) {
    SendMessageW(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(entry).c_str()));
  }
  chosen_ = chosen < entries.size() ? chosen : static_cast<WPARAM>(-1);
  SendMessageW(choice, CB_SETCURSEL, chosen_, 0);
}

// In a task dialog, which Esc closes as "No" does, and Enter too, "No" being
// the default: a message box with "Sì" and "No" would not close on Esc.
// Task dialogs come with Common Controls 6, which the manifest asks for.
bool LoaderWindow::Ask(const std::string& question) {
  const TaskDialogCall show = TaskDialogFunction();
  const std::wstring caption = WideFromUtf8(LoaderWindowLayout().caption);
  const std::wstring text = WideFromUtf8(question);
  if (show == nullptr) {
    return MessageBoxW(hwnd_, text.c_str(), caption.c_str(),
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
  }
  const TASKDIALOG_BUTTON buttons[] = {{IDYES, L"Sì"}, {IDNO, L"No"}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = hwnd_;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = caption.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszContent = text.c_str();
  config.cButtons = 2;
  config.pButtons = buttons;
  config.nDefaultButton = IDNO;
  int pressed = IDNO;
  return SUCCEEDED(show(&config, &pressed, nullptr, nullptr)) && pressed == IDYES;
}

void LoaderWindow::Close() { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

void LoaderWindow::Post(std::function<void()> task) {
  {
    const std::lock_guard<std::mutex> hold(postedLock_);
    posted_.push_back(std::move(task));
  }
  PostMessageW(hwnd_, kTasksPosted, 0, 0);
}

}  // namespace brenvale::upload
