#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include "loader_panel.h"
#include "loader_window_layout.h"
#include "top_window.h"

namespace brenvale::upload {

// The window class of the loader's window, by which tools find it.
inline constexpr wchar_t kLoaderWindowClass[] = L"BrenvaleCaricaSketch";

// The child-window ID of each control: its place in the description, from
// 100 on, so that tools and tests can find it with GetDlgItem.
inline int LoaderControlId(std::string_view name) {
  const auto controls = LoaderWindowLayout().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].name == name) {
      return 100 + static_cast<int>(i);
    }
  }
  return 0;
}

// "Carica lo sketch su Arduino" realised with standard Win32 controls from
// its description, laid out at the window's DPI; the panel decides what its
// controls do, and whether it may close.
class LoaderWindow : private LoaderView, private WindowMessages {
 public:
  // Throws std::runtime_error when the system will not make the window.
  explicit LoaderWindow(HINSTANCE instance, const LoaderOptions& options = {});
  ~LoaderWindow() override;
  LoaderWindow(const LoaderWindow&) = delete;
  LoaderWindow& operator=(const LoaderWindow&) = delete;

  // Shows the window, and then looks for the board.
  void Show(int showCommand);
  // Runs the message loop until the window is gone; the program's status.
  int RunMessageLoop();

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void CreateControls();
  void LayOut(UINT dpi);
  void FitWindow(UINT dpi);
  void OnCommand(int id, int code);
  void OnListCommand(int code);
  bool ListDropped() const;
  bool TookDialogKey(const MSG& message);
  void MayClose();
  void RunPosted();
  void SetIcons();
  HWND Control(std::string_view name) const { return controls_.at(name); }

  void SetText(std::string_view control, const std::string& text) override;
  void SetProgress(int percent) override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void SetShown(std::string_view control, bool shown) override;
  void SetChoices(std::string_view control, const std::vector<std::string>& entries,
                  std::size_t chosen) override;
  bool Ask(const std::string& question) override;
  void Close() override;
  void Post(std::function<void()> task) override;

  HWND hwnd_ = nullptr;
  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  std::map<std::string_view, HWND> controls_;
  WPARAM chosen_ = static_cast<WPARAM>(-1);  // the list's entry that the panel has; -1 for none
  std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
  LoaderPanel panel_;  // last, so that it goes first: its thread stops before the rest
};

}  // namespace brenvale::upload
