#include "install_paths.h"

#include "upload_failure.h"
#include "utf8_text.h"
#include "windows_api.h"

namespace brenvale::upload {
namespace {

namespace fs = std::filesystem;

// The folder of this exe: the unpacked zip, or the installed folder. The
// sketch and avrdude are beside it.
fs::path OwnFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) {
      return {};
    }
    if (size < path.size()) {
      path.resize(size);
      return fs::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

std::string Shown(const fs::path& path) { return Utf8FromWide(path.wstring()); }

const char* const kReinstall = "estrai di nuovo lo zip di Brenvale, o installalo di nuovo";

}  // namespace

// avrdude.exe takes its arguments in the ANSI code page, which may lack the
// letters of the folder (C:\Users\Nicolò\...): it runs in its own folder,
// and every file it is given is named relative to it.
LoaderFiles FindLoaderFiles() {
  const fs::path folder = OwnFolder();
  const fs::path hex = folder / L"dimmer.hex";
  if (folder.empty() || !fs::is_regular_file(hex)) {
    throw UploadFailure("Impossibile trovare lo sketch da caricare (" + Shown(hex) +
                        "): " + kReinstall + ".");
  }
  if (!fs::is_regular_file(folder / L"avrdude.exe") ||
      !fs::is_regular_file(folder / L"avrdude.conf")) {
    throw UploadFailure(AvrdudeMissingReport());
  }
  return {.avrdude = folder / L"avrdude.exe",
          .workingDirectory = folder,
          .configArgs = {"-C", "avrdude.conf"},
          .sketchArg = "dimmer.hex",
          .environment = {}};
}

std::string AvrdudeMissingReport() {
  return "Impossibile caricare lo sketch: nella cartella " + Shown(OwnFolder()) +
         " manca avrdude.exe (o il suo avrdude.conf), il programma che scrive sulla scheda. "
         "Per riaverlo " +
         kReinstall + ", poi prova di nuovo.";
}

}  // namespace brenvale::upload
