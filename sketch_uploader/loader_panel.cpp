#include "loader_panel.h"

#include <exception>
#include <optional>
#include <vector>

#include "board_search.h"
#include "install_paths.h"
#include "port_reports.h"
#include "system_ports.h"
#include "upload_failure.h"
#include "upload_job.h"

namespace brenvale::upload {
namespace {

constexpr const char* kReady =
    "Premi \"Carica\" per caricare sulla scheda lo sketch dimmer, con il quale la scheda esegue i "
    "comandi di Brenvale. Brenvale e il monitor seriale dell'IDE Arduino devono essere chiusi.";

}  // namespace

int OverallPercent(const UploadProgress& progress) {
  const int percent = static_cast<int>(progress.percent);
  switch (progress.step) {
    case UploadStep::kWriting:
      return percent / 2;
    case UploadStep::kVerifying:
      return 50 + percent / 2;
    case UploadStep::kReading:
      break;
  }
  return 0;
}

LoaderPanel::LoaderPanel(LoaderView& view, LoaderOptions options)
    : view_(view), options_(std::move(options)) {}

LoaderPanel::~LoaderPanel() {
  stop_ = true;
  if (worker_.joinable()) {
    worker_.join();
  }
}

void LoaderPanel::Look() {
  if (uploading_) {
    return;
  }
  showingResult_ = false;
  std::optional<BoardPort> board;
  try {
    board = FindBoard(options_.port);
    const std::vector<std::string> holders = KnownHolders(board->path);
    view_.SetText("Board", "Scheda: " + Where(*board) + (holders.empty() ? "" : ", occupata"));
    if (!holders.empty()) {
      view_.SetText("Report", BusyPortReport(board->path, "", holders));
      return;
    }
    FindLoaderFiles();
    view_.SetText("Report", kReady);
  } catch (const UploadFailure& failure) {
    if (!board) {
      view_.SetText("Board", "Scheda: non trovata");
    }
    view_.SetText("Report", failure.what());
  } catch (const std::exception& error) {
    view_.SetText("Report", std::string("Errore inatteso: ") + error.what());
  }
}

void LoaderPanel::LookAgain() {
  if (!showingResult_) {
    Look();
  }
}

void LoaderPanel::Upload() {
  if (uploading_) {
    return;
  }
  UploadPlan plan;
  try {
    plan = PlanUpload(options_);
  } catch (const UploadFailure& failure) {
    Look();
    view_.SetText("Report", failure.what());
    showingResult_ = true;
    return;
  }
  uploading_ = true;
  showingResult_ = true;
  view_.SetEnabled("Upload", false);
  view_.SetText("Board", "Scheda: " + Where(plan.board));
  const std::string started = StartLine(plan);
  view_.SetText("Report", started);
  view_.SetText("Step", "Attendo la risposta della scheda...");
  view_.SetProgress(0);
  worker_ = std::thread([this, plan, started] {
    bool done = false;
    std::string text;
    try {
      text = RunUpload(
          plan,
          [this](const UploadProgress& progress) {
            view_.Post([this, progress] { ShowProgress(progress); });
          },
          &stop_);
      done = true;
    } catch (const UploadFailure& failure) {
      text = failure.what();
    } catch (const std::exception& error) {
      text = std::string("Errore inatteso: ") + error.what();
    }
    view_.Post([this, started, done, text] { Finish(started, done, text); });
  });
}

void LoaderPanel::ShowProgress(const UploadProgress& progress) {
  if (progress.step == UploadStep::kReading) {
    return;  // avrdude reads the board's signature: no part of the sketch yet
  }
  view_.SetText("Step", StepName(progress.step) + ": " + std::to_string(progress.percent) + " %");
  view_.SetProgress(OverallPercent(progress));
}

void LoaderPanel::Finish(const std::string& started, bool done, const std::string& text) {
  if (worker_.joinable()) {
    worker_.join();
  }
  uploading_ = false;
  view_.SetEnabled("Upload", true);
  view_.SetText("Step", done ? "Fatto" : "Caricamento non riuscito");
  if (done) {
    view_.SetProgress(100);
  }
  view_.SetText("Report", started + "\n" + text);
}

}  // namespace brenvale::upload
