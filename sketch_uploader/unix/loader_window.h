#pragma once

#include <QDialog>
#include <map>
#include <string_view>

#include "loader_panel.h"
#include "loader_window_layout.h"

namespace brenvale::upload {

// "Carica lo sketch su Arduino" realised with Qt widgets from its
// description. A dialog, so that Enter presses the focused button and Esc
// closes it; the panel decides what its buttons do.
class LoaderWindow : public QDialog, private LoaderView {
 public:
  explicit LoaderWindow(const LoaderOptions& options = {});
  ~LoaderWindow() override;
  LoaderWindow(const LoaderWindow&) = delete;
  LoaderWindow& operator=(const LoaderWindow&) = delete;

  QWidget* Control(std::string_view name) const { return controls_.at(name); }
  LoaderPanel& Panel() { return panel_; }

 protected:
  void changeEvent(QEvent* event) override;
  // Esc: nothing while avrdude writes; closing the window stops it.
  void reject() override;

 private:
  QWidget* MakeControl(const LoaderControl& layout);
  void SetText(std::string_view control, const std::string& text) override;
  void SetProgress(int percent) override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void Post(std::function<void()> task) override;

  std::map<std::string_view, QWidget*> controls_;
  LoaderPanel panel_;  // last, so that it goes first: its thread stops before the controls go
};

}  // namespace brenvale::upload
