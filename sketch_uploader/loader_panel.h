#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "loader_options.h"
#include "progress_reader.h"

namespace brenvale::upload {

// What the loader's window does with its controls, named as its
// description names them. Each front end gives it.
class LoaderView {
 public:
  virtual void SetText(std::string_view control, const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void SetEnabled(std::string_view control, bool enabled) = 0;
  // Runs the task on the window's thread once its loop gets to it; may be
  // called from any thread. Tasks still waiting when the window goes are
  // dropped.
  virtual void Post(std::function<void()> task) = 0;

 protected:
  virtual ~LoaderView() = default;
};

// The logic of the loader's window: it looks for the board and says what it
// found, and "Carica" uploads on a thread of its own, so that the window
// stays free while avrdude runs, with its progress and then its result.
class LoaderPanel {
 public:
  explicit LoaderPanel(LoaderView& view, LoaderOptions options = {});
  // An upload under way is stopped, and its thread waited for.
  ~LoaderPanel();
  LoaderPanel(const LoaderPanel&) = delete;
  LoaderPanel& operator=(const LoaderPanel&) = delete;

  // Finds the board, and shows it or why there is none; again when the
  // window becomes active, until an upload has a result to show.
  void Look();
  void LookAgain();
  // "Carica".
  void Upload();
  bool Uploading() const { return uploading_; }

 private:
  void ShowProgress(const UploadProgress& progress);
  void Finish(const std::string& started, bool done, const std::string& text);

  LoaderView& view_;
  LoaderOptions options_;
  bool uploading_ = false;
  bool showingResult_ = false;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

// The bar's percent: writing fills its first half, verifying the second.
int OverallPercent(const UploadProgress& progress);

}  // namespace brenvale::upload
