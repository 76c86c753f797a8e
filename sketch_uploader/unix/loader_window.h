#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <map>
#include <string_view>

#include "loader_panel.h"
#include "loader_window_layout.h"

class QSocketNotifier;

namespace brenvale::upload {

// "Carica lo sketch su Arduino" realised with Qt widgets from its
// description. A dialog, so that Enter presses "Carica" and Esc closes it;
// the panel decides what its controls do, and whether it may close.
class LoaderWindow : public QDialog, private LoaderView {
 public:
  explicit LoaderWindow(const LoaderOptions& options = {});
  ~LoaderWindow() override;
  LoaderWindow(const LoaderWindow&) = delete;
  LoaderWindow& operator=(const LoaderWindow&) = delete;

  QWidget* Control(std::string_view name) const { return controls_.at(name); }
  LoaderPanel& Panel() { return panel_; }
  // What to do once the window is first on the screen, after the look for
  // the board has started: what would only slow its first show.
  void WhenOnScreen(std::function<void()> task) { whenOnScreen_ = std::move(task); }

 protected:
  // The window looks for the board once it is first on the screen (exposed).
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Esc, "Chiudi" and the title bar's button all come here.
  void reject() override;

 private:
  QWidget* MakeControl(const LoaderControl& layout);
  void Connect();
  void OnScreen();
  void WatchDevices();
  void SetText(std::string_view control, const std::string& text) override;
  void SetProgress(int percent) override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void SetShown(std::string_view control, bool shown) override;
  void SetChoices(std::string_view control, const std::vector<std::string>& entries,
                  std::size_t chosen) override;
  bool Ask(const std::string& question) override;
  void Close() override;
  void Post(std::function<void()> task) override;

  std::map<std::string_view, QWidget*> controls_;
  bool watchingExposure_ = false;
  bool onScreen_ = false;
  QTimer onScreenSoon_;
  std::function<void()> whenOnScreen_;
  int devicesWatch_ = -1;               // inotify's, on /dev, where boards come and go
  QSocketNotifier* devices_ = nullptr;  // what tells the window of its events
  LoaderPanel panel_;  // last, so that it goes first: its threads stop before the controls go
};

}  // namespace brenvale::upload
