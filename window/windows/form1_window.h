#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "form1_closing.h"
#include "form1_handlers.h"
#include "form1_layout.h"
#include "forms_runtime.h"
#include "mscomm.h"
#include "top_window.h"
#include "win32.h"

namespace brenvale {

// Form1 realised with standard Win32 controls from its description, laid out
// at the window's DPI. The window owns its controls and the serial
// component; the handlers decide what events do. Its parts: the window and
// its messages (form1_window.cpp), the controls (form1_controls.cpp), the
// layout at the DPI (form1_window_dpi.cpp), the painting
// (form1_painting.cpp), the message loop with the line
// (form1_message_loop.cpp), and its close while the line still carries
// values (form1_window_closing.cpp).
class Form1Window : private TextSource, private WindowMessages {
 public:
  // Throws std::runtime_error when the system will not make the window.
  explicit Form1Window(HINSTANCE instance,
                       std::unique_ptr<SerialBackend> serialPorts = MakeSystemSerialBackend());
  ~Form1Window() override;
  Form1Window(const Form1Window&) = delete;
  Form1Window& operator=(const Form1Window&) = delete;

  // Raises Load; false when its handler failed (the error is already reported).
  bool Load();
  void Show(int showCommand);
  // Runs the message loop until the window is gone; the program's status.
  int RunMessageLoop();
  // Hands one message of the loop to the dialog keys or to its window.
  void DispatchOne(MSG& message);

  HWND Handle() const { return hwnd_; }
  HWND Control(std::string_view name) const { return controls_.at(name); }
  MSComm& SerialComponent() { return mscomm1_; }
  UINT Dpi() const { return dpi_; }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void CreateControls();
  void LayOut(UINT dpi);
  void MakeFonts(UINT dpi);
  void FitWindow(UINT dpi);
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void EraseBackground(HDC dc);
  LRESULT ColorStatic(HDC dc, HWND control);
  void DrawButton(const DRAWITEMSTRUCT& item);
  void OnCommand(int id, int code);
  void RequestClose();
  Form1Closing::View ClosingView();
  void ShowClosingNotice();
  void WaitForMessage();
  bool DrainLine();
  std::u16string Text() const override;

  MSComm mscomm1_;
  MessageBoxes messages_;
  Form1Handlers handlers_;
  Form1Closing closing_;
  HWND hwnd_ = nullptr;
  UINT dpi_ = 96;
  std::map<std::string_view, HWND> controls_;
  std::map<HWND, const ControlLayout*> layouts_;
  std::map<const ControlLayout*, HFONT> fonts_;
  std::map<const ControlLayout*, HBRUSH> brushes_;
  HBRUSH formBrush_ = nullptr;
  HWND lastFocus_ = nullptr;  // while another window is active
};

}  // namespace brenvale
