#include "install_paths.h"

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
  if (!fs::is_regular_file(hex)) {
    throw UploadFailure("Impossibile trovare lo sketch da caricare (" + hex.string() +
                        "): reinstalla il pacchetto brenvale.");
  }
  // avrdude's words in English, which the reports recognise, whatever the
  // user's language.
  return {.avrdude = {},
          .workingDirectory = {},
          .configArgs = {},
          .sketchArg = hex.string(),
          .sketchPath = hex.string(),
          .environment = {"LC_ALL=C"}};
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

}  // namespace brenvale::upload
