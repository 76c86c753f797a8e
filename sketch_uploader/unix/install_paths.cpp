#include "install_paths.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "port_reports.h"
#include "upload_failure.h"

namespace brenvale::upload {

namespace fs = std::filesystem;

namespace {

const char* const kReinstall =
    "Per reinstallarlo, con i diritti di amministratore:\n    sudo apt install --reinstall "
    "brenvale";

}  // namespace

// The sketch ships in share/brenvale beside the bin folder of the loader.
LoaderFiles FindLoaderFiles() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error || !self.is_absolute()) {
    throw UploadFailure(
        "Impossibile trovare lo sketch da caricare: il sistema non dice in quale cartella si "
        "trova questo programma.",
        AskTheTeacher("controllare che il sistema abbia /proc, da cui il programma lo sa"),
        "/proc/self/exe: " + (error ? error.message() : "non è un percorso assoluto") + ".");
  }
  const fs::path hex = self.parent_path().parent_path() / "share/brenvale/dimmer.hex";
  const bool there = fs::is_regular_file(hex, error);
  if (error == std::errc::permission_denied) {
    throw UploadFailure(UnreadableSketchReport(hex.string(), error.message()));
  }
  if (!there) {
    throw UploadFailure(SketchMissingReport(hex.string()));
  }
  // avrdude's words in English, which the reports recognise, whatever the
  // user's language.
  return {.avrdude = {},
          .workingDirectory = {},
          .configArgs = {},
          .sketchPath = hex.string(),
          .environment = {"LC_ALL=C"}};
}

std::FILE* OpenForReading(const std::string& path, ReadFailure& failure) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    failure = {.denied = errno == EACCES || errno == EPERM, .reason = std::strerror(errno)};
  }
  return file;
}

PortReport SketchMissingReport(const std::string& path) {
  return {.problem = "Impossibile trovare lo sketch da caricare, dimmer.hex.",
          .action = AskTheTeacher("reinstallare il pacchetto brenvale"),
          .details = "Il file dovrebbe essere " + path + ".",
          .command = kReinstall};
}

PortReport AvrdudeMissingReport() {
  return {.problem =
              "Impossibile caricare lo sketch: manca avrdude, il programma che scrive "
              "sulla scheda.",
          .action = AskTheTeacher("installare il pacchetto avrdude"),
          .details =
              "Il pacchetto brenvale lo installa con sé; il caricamento lo cerca nelle "
              "cartelle dei programmi (PATH).",
          .command =
              "Per installarlo, con i diritti di amministratore:\n    sudo apt install "
              "avrdude"};
}

PortReport AvrdudeNotStartedReport(const std::string& reason) {
  return {.problem = "Impossibile avviare avrdude, il programma che scrive sulla scheda.",
          .action = AskTheTeacher("reinstallare il pacchetto avrdude"),
          .details = SystemReasonLine(reason),
          .command =
              "Per reinstallarlo, con i diritti di amministratore:\n    sudo apt install "
              "--reinstall avrdude"};
}

PortReport DamagedSketchReport(const std::string& path, const std::string& problem) {
  return {.problem =
              "Impossibile caricare lo sketch: il file dimmer.hex è danneggiato, e sulla "
              "scheda non è stato scritto nulla.",
          .action = AskTheTeacher("reinstallare il pacchetto brenvale"),
          .details = "Il file: " + path + ".\nChe cosa non va: " + problem + ".",
          .command = kReinstall};
}

PortReport UnreadableSketchReport(const std::string& path, const std::string& reason) {
  return {.problem =
              "Impossibile caricare lo sketch: non hai il permesso di leggere il file "
              "dimmer.hex, e sulla scheda non è stato scritto nulla.",
          .action = AskTheTeacher(
              "rendere il file leggibile a tutti, come lo installa il pacchetto brenvale"),
          .details = "Il file: " + path + ".\n" + SystemReasonLine(reason),
          .command = kReinstall};
}

void StartBrenvale() {
  std::error_code error;
  const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path() / "brenvale";
  const std::string program = !error && fs::is_regular_file(beside) ? beside.string() : "brenvale";
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own, so that it outlives the loader and its terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::string name = "brenvale";
  char* argv[] = {name.data(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    throw UploadFailure(
        "Impossibile avviare Brenvale.",
        "Apri Brenvale dal desktop: in GNOME fai clic su \"Attività\", poi su "
        "\"Mostra applicazioni\", e cerca \"Brenvale\".",
        "Il programma: " + program + ".\n" + SystemReasonLine(std::strerror(failed)));
  }
}

}  // namespace brenvale::upload
