#include "loader_panel.h"

#include <exception>
#include <utility>

#include "board_search.h"
#include "install_paths.h"
#include "port_reports.h"
#include "system_ports.h"
#include "upload_failure.h"

namespace brenvale::upload {
namespace {

constexpr const char* kReady =
    "Pronto a caricare sulla scheda lo sketch dimmer, con il quale la scheda esegue i comandi di "
    "Brenvale.";
constexpr const char* kReadyDetails =
    "Brenvale e il monitor seriale dell'IDE Arduino devono essere chiusi: usano la stessa porta "
    "della scheda.";
constexpr const char* kNoBoard = "Scheda: non trovata";
constexpr const char* kPlugIn =
    "Collega la scheda al computer con il cavo USB: la lista \"Porta\" si aggiorna da sola.";
constexpr const char* kStartHint = "Premi \"Avvia Brenvale\" per dare i comandi alla scheda.";
constexpr const char* kStopQuestion =
    "Il caricamento è in corso. Vuoi interromperlo? La scheda resterà senza sketch finché non lo "
    "carichi di nuovo.";

// No serial port at all.
PortReport NoPortReport() {
  return {std::string("Nessuna scheda Arduino trovata: ") + kCom4 +
              " non esiste e non c'è nessuna porta seriale.",
          kPlugIn,
          "Se la scheda è collegata e non compare, forse il cavo è solo di ricarica: provane uno "
          "che porti anche i dati. Puoi anche premere \"Aggiorna\"."};
}

// Ports, but none that looks like a board, and none chosen.
PortReport NoBoardReport(const PortChoice& choice) {
  const bool one = choice.shown.size() == 1;
  return {"Nessuna scheda Arduino trovata: nessuna porta seriale sembra una scheda Arduino.",
          kPlugIn,
          (one ? "Porta seriale presente: " : "Porte seriali presenti: ") + Joined(choice.shown) +
              (one ? ". Di solito è una porta del computer stesso. Se la scheda è su questa "
                     "porta, sceglila nella lista \"Porta\"."
                   : ". Di solito sono porte del computer stesso. Se la scheda è su una di "
                     "queste, sceglila nella lista \"Porta\".")};
}

// A port chosen on purpose that does not look like a board's: said before
// "Carica" makes the user wait for a board that may not be there, at each
// of the two speeds.
PortReport NotABoardReport(const BoardPort& port, unsigned attempts) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(2 * BoardAnswersWithin(attempts)).count();
  const auto about = (seconds + 5) / 10 * 10;
  return {"La porta " + port.path + " non sembra quella di una scheda Arduino.",
          "Se la scheda è collegata a questa porta, premi \"Carica\": se non risponde, lo saprai "
          "dopo circa " +
              std::to_string(about) + " secondi.",
          std::string("Una scheda Arduino compare nella lista con il suo nome, per esempio "
                      "\"/dev/ttyACM0 (Arduino Uno)\" o \"COM3 (Arduino Uno)\". ") +
              kReadyDetails};
}

PortReport Unexpected(const std::exception& error) {
  return {std::string("Errore inatteso: ") + error.what(),
          "Chiudi questa finestra e aprila di nuovo.", ""};
}

}  // namespace

// What one look at the ports found: made on the panel's thread for looks,
// or on the window's where the look is quick; shown on the window's.
struct LoaderPanel::PortLook {
  PortChoice choice;
  std::vector<std::string> holders;  // of the chosen port
  PortReport problem;                // why no upload could start; empty for none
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

void ShowReport(LoaderView& view, const PortReport& report) {
  view.SetText("Status", report.problem);
  view.SetText("Action", report.action);
  view.SetText("Report", report.details);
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

LoaderPanel::PortLook LoaderPanel::LookAt(const std::string& preferred) {
  PortLook look;
  try {
    look.choice = ListPortChoice(preferred);
    if (look.choice.Chosen()) {
      look.holders = KnownHolders(look.choice.ports[look.choice.chosen].path);
    }
    FindLoaderFiles();
  } catch (const UploadFailure& failure) {
    look.problem = failure.Report();
  } catch (const std::exception& error) {
    look.problem = Unexpected(error);
  }
  return look;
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
  if (kLookIsQuick) {  // posted: the window shows first
    view_.Post([this, preferred = preferred_] { Show(LookAt(preferred)); });
    return;
  }
  looker_ = std::thread([this, preferred = preferred_] {
    view_.Post([this, look = LookAt(preferred)] { Show(look); });
  });
}

void LoaderPanel::Show(const PortLook& look) {
  if (looker_.joinable()) {
    looker_.join();
  }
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
  view_.SetEnabled("Upload", choice_.Chosen());
  ShowPort(look);
}

// First the board; what else is missing once there is one.
void LoaderPanel::ShowPort(const PortLook& look) {
  if (!choice_.Chosen()) {
    view_.SetText("Board", kNoBoard);
    ShowReport(view_, choice_.ports.empty() ? NoPortReport() : NoBoardReport(choice_));
    return;
  }
  const BoardPort& port = choice_.ports[choice_.chosen];
  const bool board = LooksLikeABoard(port);
  view_.SetText("Board", !board                 ? std::string(kNoBoard)
                         : look.holders.empty() ? "Scheda: " + Where(port)
                                                : "Scheda: " + Where(port) + ", occupata");
  if (!look.holders.empty()) {
    ShowReport(view_, BusyPortReport(port.path, "", look.holders, port.usb));
  } else if (!look.problem.empty()) {
    ShowReport(view_, look.problem);
  } else if (!board) {
    ShowReport(view_, NotABoardReport(port, options_.attempts));
  } else {
    ShowReport(view_, {kReady, "Premi \"Carica\".", kReadyDetails});
  }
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
  if (uploading_ || !choice_.Chosen()) {
    return;
  }
  const BoardPort chosen = choice_.ports[choice_.chosen];
  UploadPlan plan;
  try {
    if (const PortProblem problem = NamedPortProblem(chosen.path); !problem.what.empty()) {
      throw UploadFailure("Impossibile usare la porta " + chosen.path + ": " + problem.what,
                          "Premi \"Aggiorna\" per vedere le porte che ci sono ora.",
                          SystemReasonLine(problem.reason));
    }
    LoaderOptions options = options_;
    options.port = chosen.path;
    plan = PlanUpload(options);
    plan.board = chosen;  // with what the listing knows of it
  } catch (const UploadFailure& failure) {
    ShowReport(view_, failure.Report());
    showingResult_ = true;
    return;
  }
  uploading_ = true;
  showingResult_ = true;
  for (const char* control : {"Upload", "Port", "Refresh"}) {
    view_.SetEnabled(control, false);
  }
  view_.SetShown("Start", false);
  ShowReport(view_, {StartLine(plan), "Attendi la fine senza scollegare la scheda.", ""});
  view_.SetText("Step", "Attendo la risposta della scheda...");
  view_.SetProgress(0);
  worker_ = std::thread([this, plan] {
    UploadDone done;
    PortReport failure;
    try {
      done = RunUpload(
          plan,
          [this](const UploadProgress& progress) {
            view_.Post([this, progress] { ShowProgress(progress); });
          },
          &stop_);
    } catch (const UploadFailure& error) {
      failure = error.Report();
    } catch (const std::exception& error) {
      failure = Unexpected(error);
    }
    view_.Post([this, board = plan.board, done, failure] {
      Finish(board, failure.empty() ? &done : nullptr, failure);
    });
  });
}

void LoaderPanel::ShowProgress(const UploadProgress& progress) {
  if (progress.step == UploadStep::kReading) {
    return;  // avrdude reads the board's signature: no part of the sketch yet
  }
  view_.SetText("Step", StepName(progress.step) + ": " + std::to_string(progress.percent) + "%");
  view_.SetProgress(OverallPercent(progress));
}

void LoaderPanel::Finish(const BoardPort& board, const UploadDone* done,
                         const PortReport& failure) {
  if (worker_.joinable()) {
    worker_.join();
  }
  uploading_ = false;
  for (const char* control : {"Upload", "Port", "Refresh"}) {
    view_.SetEnabled(control, true);
  }
  if (done == nullptr) {
    view_.SetText("Step", "Caricamento non riuscito");
    ShowReport(view_, failure);
    return;
  }
  view_.SetText("Step", "Fatto");
  view_.SetProgress(100);
  view_.SetShown("Start", true);
  view_.SetText("Board", "Scheda: " + Where(board));  // it answered: a board
  ShowReport(view_, {done->summary, kStartHint, done->notes});
}

void LoaderPanel::StartBrenvale() {
  try {
    upload::StartBrenvale();
  } catch (const UploadFailure& failure) {
    ShowReport(view_, failure.Report());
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
