#include "install_paths.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "upload_failure.h"

namespace brenvale::upload {

namespace fs = std::filesystem;

// The sketch ships in share/brenvale beside the bin folder of the loader.
LoaderFiles FindLoaderFiles() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error || !self.is_absolute()) {
    throw UploadFailure(
        "Impossibile trovare lo sketch da caricare: il sistema non dice in quale cartella si "
        "trova questo programma (/proc/self/exe: " +
        (error ? error.message() : "non è un percorso assoluto") + ").");
  }
  const fs::path hex = self.parent_path().parent_path() / "share/brenvale/dimmer.hex";
  const bool there = fs::is_regular_file(hex, error);
  if (error == std::errc::permission_denied) {
    throw UploadFailure(UnreadableSketchReport(hex.string(), error.message()));
  }
  if (!there) {
    throw UploadFailure("Impossibile trovare lo sketch da caricare (" + hex.string() +
                        "): reinstalla il pacchetto brenvale.");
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

std::string AvrdudeMissingReport() {
  return "Impossibile caricare lo sketch: manca avrdude, il programma che scrive sulla "
         "scheda. Installalo con\n    sudo apt install avrdude\ne prova di nuovo.";
}

std::string DamagedSketchReport(const std::string& path, const std::string& problem) {
  return "Impossibile caricare lo sketch: il file " + path + " è danneggiato (" + problem +
         "), e sulla scheda non è stato scritto nulla. Reinstalla il pacchetto brenvale con\n"
         "    sudo apt install --reinstall brenvale\ne prova di nuovo.";
}

std::string UnreadableSketchReport(const std::string& path, const std::string& reason) {
  return "Impossibile caricare lo sketch: non hai il permesso di leggere il file " + path +
         ", e sulla scheda non è stato scritto nulla.\nChiedi a chi amministra il computer di "
         "renderlo leggibile a tutti, come lo installa il pacchetto brenvale, poi prova di "
         "nuovo.\nRisposta del sistema: " +
         reason;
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
    throw UploadFailure("Impossibile avviare Brenvale (" + program + "): " + std::strerror(failed) +
                        ".");
  }
}

}  // namespace brenvale::upload
