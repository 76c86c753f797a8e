#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "loader_options.h"
#include "port_advice.h"
#include "port_choice.h"
#include "progress_reader.h"
#include "upload_job.h"

namespace brenvale::upload {

// What the loader's window does with its controls, named as its
// description names them. Each front end gives it.
class LoaderView {
 public:
  virtual void SetText(std::string_view control, const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void SetEnabled(std::string_view control, bool enabled) = 0;
  virtual void SetShown(std::string_view control, bool shown) = 0;
  // The entries of a choice, and the one chosen: none where it is past the
  // last.
  virtual void SetChoices(std::string_view control, const std::vector<std::string>& entries,
                          std::size_t chosen) = 0;
  // Asks the question with "Sì" and "No" over the window; true for "Sì".
  virtual bool Ask(const std::string& question) = 0;
  // Closes the window, as "Chiudi" does once the panel lets it.
  virtual void Close() = 0;
  // Runs the task on the window's thread once its loop gets to it; may be
  // called from any thread. Tasks still waiting when the window goes are
  // dropped.
  virtual void Post(std::function<void()> task) = 0;

 protected:
  virtual ~LoaderView() = default;
};

// The logic of the loader's window. It lists the ports and looks at the
// chosen one once the window shows, on a thread of its own where the look
// takes a while, and says what it found afterwards; "Carica" uploads on
// another thread, so that the window stays free while avrdude runs, with its
// progress and then its result. What it says comes in three parts (what is
// wrong or going on, the one thing to do, the details), and sends no one to
// a command line.
class LoaderPanel {
 public:
  explicit LoaderPanel(LoaderView& view, LoaderOptions options = {});
  // An upload under way is stopped, and the threads waited for.
  ~LoaderPanel();
  LoaderPanel(const LoaderPanel&) = delete;
  LoaderPanel& operator=(const LoaderPanel&) = delete;

  // Lists the ports and looks at the chosen one; LookAgain does it too when
  // the window becomes active or a device comes or goes, unless an upload
  // has a result to show. "Aggiorna" is Look.
  void Look();
  void LookAgain();
  // The user chose the port at this place in the list.
  void Choose(std::size_t index);
  // "Carica".
  void Upload();
  // "Avvia Brenvale", once the sketch is on the board: the loader gives way.
  void StartBrenvale();
  // Whether the window may close now: during an upload only if the user
  // says so, and then the upload is stopped.
  bool MayClose();
  bool Uploading() const { return uploading_; }
  bool Looking() const { return looking_; }
  // Whether a look has been shown since the window was made.
  bool Looked() const { return looked_; }

 private:
  struct PortLook;
  static PortLook LookAt(const std::string& preferred);
  void Show(const PortLook& look);
  void ShowPort(const PortLook& look);
  void ShowProgress(const UploadProgress& progress);
  void Finish(const BoardPort& board, const UploadDone* done, const PortReport& failure);

  LoaderView& view_;
  LoaderOptions options_;
  PortChoice choice_;
  std::string preferred_;  // the port the user chose last
  bool uploading_ = false;
  bool looking_ = false;
  bool looked_ = false;
  bool lookAgain_ = false;  // asked for while a look was under way
  bool showingResult_ = false;
  std::atomic<bool> stop_{false};
  std::thread worker_;
  std::thread looker_;
};

// The bar's percent: writing fills its first half, verifying the second.
int OverallPercent(const UploadProgress& progress);

// A report as the window gives it: the problem and the action in the
// lines under the list of ports, the details in the box. The command that
// a terminal would show is no part of it.
void ShowReport(LoaderView& view, const PortReport& report);

}  // namespace brenvale::upload
