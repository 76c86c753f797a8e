#include "loader_panel.h"

#include <algorithm>
#include <exception>
#include <utility>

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
constexpr const char* kNotRecognised =
    "La porta scelta non sembra una scheda Arduino: se la scheda è collegata, scegli la sua "
    "porta nella lista \"Porta\".\n";
constexpr const char* kChooseAnother =
    "Se la scheda è su un'altra porta, sceglila nella lista \"Porta\" e premi di nuovo "
    "\"Carica\".";
constexpr const char* kStartHint = "Premi \"Avvia Brenvale\" per dare i comandi alla scheda.";
constexpr const char* kStopQuestion =
    "Il caricamento è in corso. Vuoi interromperlo? La scheda resterà senza sketch finché non lo "
    "carichi di nuovo.";

std::string NoPortReport() {
  return std::string("Nessuna scheda Arduino trovata: ") + kCom4 +
         " non esiste e non c'è nessuna porta seriale.\n"
         "Collega la scheda al computer con il cavo USB: la lista \"Porta\" si aggiorna da sola, "
         "oppure premi \"Aggiorna\". Se la scheda non compare, forse il cavo è solo di ricarica: "
         "provane uno che porti anche i dati.";
}

std::string Unexpected(const std::exception& error) {
  return std::string("Errore inatteso: ") + error.what();
}

}  // namespace

// What one look at the ports found: made on the panel's thread for looks,
// shown on the window's.
struct LoaderPanel::PortLook {
  PortChoice choice;
  std::vector<std::string> holders;  // of the chosen port
  std::string problem;               // why no upload could start; "" for none
};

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

// Whether the line names an option of the command: " --porta", "--baud".
bool NamesAnOption(std::string_view line) {
  for (std::size_t at = line.find("--"); at != std::string_view::npos;
       at = line.find("--", at + 2)) {
    const bool starts = at == 0 || line[at - 1] == ' ';
    if (starts && at + 2 < line.size() && line[at + 2] >= 'a' && line[at + 2] <= 'z') {
      return true;
    }
  }
  return false;
}

std::string ForTheWindow(const std::string& report) {
  std::vector<std::string_view> kept;
  bool dropped = false;
  const std::string_view text = report;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!NamesAnOption(line)) {
      kept.push_back(line);
      continue;
    }
    dropped = true;
    // "... prova" announces the command on the line that follows.
    if (!kept.empty() && kept.back().ends_with(": prova")) {
      kept.pop_back();
    }
  }
  if (dropped) {
    kept.emplace_back(kChooseAnother);
  }
  std::string shown;
  for (const std::string_view line : kept) {
    shown += (shown.empty() ? "" : "\n");
    shown += line;
  }
  return shown;
}

LoaderPanel::LoaderPanel(LoaderView& view, LoaderOptions options)
    : view_(view), options_(std::move(options)), preferred_(options_.port) {}

LoaderPanel::~LoaderPanel() {
  stop_ = true;
  for (std::thread* thread : {&worker_, &looker_}) {
    if (thread->joinable()) {
      thread->join();
    }
  }
}

void LoaderPanel::Look() {
  if (uploading_) {
    return;
  }
  showingResult_ = false;
  if (looking_) {
    lookAgain_ = true;
    return;
  }
  looking_ = true;
  looker_ = std::thread([this, preferred = preferred_] {
    PortLook look;
    try {
      look.choice = ListPortChoice(preferred);
      if (!look.choice.ports.empty()) {
        look.holders = KnownHolders(look.choice.ports[look.choice.chosen].path);
      }
      FindLoaderFiles();
    } catch (const UploadFailure& failure) {
      look.problem = ForTheWindow(failure.what());
    } catch (const std::exception& error) {
      look.problem = Unexpected(error);
    }
    view_.Post([this, look = std::move(look)] { Show(look); });
  });
}

void LoaderPanel::Show(const PortLook& look) {
  looker_.join();
  looking_ = false;
  looked_ = true;
  if (uploading_ || showingResult_) {
    return;  // what "Carica" says stays
  }
  if (lookAgain_) {
    lookAgain_ = false;
    Look();
    return;
  }
  choice_ = look.choice;
  view_.SetChoices("Port", choice_.shown, choice_.chosen);
  view_.SetEnabled("Upload", !choice_.ports.empty());
  if (choice_.ports.empty()) {  // first the board; what else is missing once there is one
    view_.SetText("Board", "Scheda: non trovata");
    view_.SetText("Report", NoPortReport());
    return;
  }
  const BoardPort& port = choice_.ports[choice_.chosen];
  view_.SetText("Board", "Scheda: " + Where(port) + (look.holders.empty() ? "" : ", occupata"));
  if (!look.holders.empty()) {
    view_.SetText("Report", ForTheWindow(BusyPortReport(port.path, "", look.holders)));
    return;
  }
  const bool recognised = port.path == kCom4 || !port.foundAs.empty();
  view_.SetText("Report", std::string(recognised ? "" : kNotRecognised) +
                              (look.problem.empty() ? kReady : look.problem));
}

void LoaderPanel::LookAgain() {
  if (!showingResult_ && !looking_) {
    Look();
  }
}

void LoaderPanel::Choose(std::size_t index) {
  if (index < choice_.ports.size()) {
    choice_.chosen = index;
    preferred_ = choice_.ports[index].path;
    Look();
  }
}

void LoaderPanel::Upload() {
  if (uploading_ || choice_.ports.empty()) {
    return;
  }
  const BoardPort chosen = choice_.ports[choice_.chosen];
  UploadPlan plan;
  try {
    if (const std::string problem = NamedPortProblem(chosen.path); !problem.empty()) {
      throw UploadFailure("Impossibile usare la porta " + chosen.path + problem +
                          "\nPremi \"Aggiorna\" per vedere le porte che ci sono ora.");
    }
    LoaderOptions options = options_;
    options.port = chosen.path;
    plan = PlanUpload(options);
    plan.board = chosen;  // with what the listing knows of it
  } catch (const UploadFailure& failure) {
    view_.SetText("Report", ForTheWindow(failure.what()));
    showingResult_ = true;
    return;
  }
  uploading_ = true;
  showingResult_ = true;
  for (const char* control : {"Upload", "Port", "Refresh"}) {
    view_.SetEnabled(control, false);
  }
  view_.SetShown("Start", false);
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
      text = Unexpected(error);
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
  for (const char* control : {"Upload", "Port", "Refresh"}) {
    view_.SetEnabled(control, true);
  }
  view_.SetText("Step", done ? "Fatto" : "Caricamento non riuscito");
  if (done) {
    view_.SetProgress(100);
    view_.SetShown("Start", true);
  }
  view_.SetText("Report", started + "\n" + ForTheWindow(text) +
                              (done ? std::string("\n") + kStartHint : std::string()));
}

void LoaderPanel::StartBrenvale() {
  try {
    upload::StartBrenvale();
  } catch (const UploadFailure& failure) {
    view_.SetText("Report", failure.what());
    return;
  }
  view_.Close();
}

bool LoaderPanel::MayClose() {
  if (!uploading_) {
    return true;
  }
  if (!view_.Ask(kStopQuestion)) {
    return false;
  }
  stop_ = true;  // avrdude is ended; the window's end waits for it
  return true;
}

}  // namespace brenvale::upload
