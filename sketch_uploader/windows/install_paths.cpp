#include "install_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "port_reports.h"
#include "program_folder.h"
#include "system_message.h"
#include "upload_failure.h"
#include "windows_api.h"

namespace brenvale::upload {
namespace {

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

const char* const kReinstall = "Installa di nuovo Brenvale, o estrai di nuovo il suo zip.";

// Whether the ANSI code page, in which avrdude.exe takes its arguments and
// spells the paths it opens, has every letter of the text.
bool AnsiSpells(const std::wstring& text) {
  if (GetACP() == CP_UTF8) {
    return true;
  }
  BOOL lost = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                      nullptr, 0, nullptr, &lost);
  return lost == FALSE;
}

// The letters of the text that the ANSI code page lacks, each once.
std::wstring LettersAnsiLacks(const std::wstring& text) {
  std::wstring lacking;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = IS_HIGH_SURROGATE(text[at]) && at + 1 < text.size() ? 2 : 1;
    const std::wstring letter = text.substr(at, length);
    at += length;
    if (!AnsiSpells(letter) && lacking.find(letter) == std::wstring::npos) {
      lacking += (lacking.empty() ? L"" : L" ") + letter;
    }
  }
  return lacking;
}

// The folder as avrdude.exe can spell it: as it is, else its short (8.3)
// name; empty where it has none.
std::wstring AnsiSpelled(const std::wstring& folder) {
  if (AnsiSpells(folder)) {
    return folder;
  }
  std::wstring name(MAX_PATH, L'\0');
  const DWORD size =
      GetShortPathNameW(folder.c_str(), name.data(), static_cast<DWORD>(name.size()));
  if (size == 0 || size >= name.size()) {
    return {};
  }
  name.resize(size);
  return AnsiSpells(name) ? name : std::wstring();
}

}  // namespace

// avrdude.exe takes its arguments, and makes the paths it opens absolute, in
// the ANSI code page, which may lack letters of the folder
// (C:\Users\Nicolò\...): it runs in its own folder, under a name that the
// code page spells, and every file it is given is named relative to it.
LoaderFiles FindLoaderFiles() {
  const std::wstring folder = ProgramFolder();
  const std::wstring hex = folder + L"\\dimmer.hex";
  if (folder.empty() || !IsFile(hex)) {
    throw UploadFailure(SketchMissingReport(Utf8FromWide(hex)));
  }
  if (!IsFile(folder + L"\\avrdude.exe") || !IsFile(folder + L"\\avrdude.conf")) {
    throw UploadFailure(AvrdudeMissingReport());
  }
  const std::wstring spelled = AnsiSpelled(folder);
  if (spelled.empty()) {
    throw UploadFailure(
        "Impossibile caricare lo sketch da questa cartella: avrdude.exe, il programma che scrive "
        "sulla scheda, non sa leggerne il nome.",
        "Sposta la cartella di Brenvale in una dal nome più semplice, per esempio C:\\Brenvale, "
        "poi prova di nuovo.",
        "La cartella: " + Utf8FromWide(folder) +
            ".\nLe lettere del nome che avrdude.exe non sa leggere: " +
            Utf8FromWide(LettersAnsiLacks(folder)) +
            ".\nInstallato per tutti gli utenti, Brenvale è nella cartella dei programmi, il cui "
            "nome avrdude.exe sa leggere.");
  }
  return {.avrdude = Utf8FromWide(folder + L"\\avrdude.exe"),
          .workingDirectory = Utf8FromWide(spelled),
          .configArgs = {"-C", "avrdude.conf"},
          .sketchPath = Utf8FromWide(hex),
          .environment = {}};
}

// The C runtime's errno says EACCES for a file in use as for a file
// forbidden: its _doserrno keeps the system's own code.
std::FILE* OpenForReading(const std::string& path, ReadFailure& failure) {
  std::FILE* file = _wfopen(WideFromUtf8(path).c_str(), L"rb");
  if (file == nullptr) {
    const auto error = static_cast<DWORD>(_doserrno);
    failure = {.denied = error == ERROR_ACCESS_DENIED,
               .reason = error != 0 ? SystemMessage(error) : std::strerror(errno)};
  }
  return file;
}

PortReport SketchMissingReport(const std::string& path) {
  return {"Impossibile trovare lo sketch da caricare, dimmer.hex.", kReinstall,
          "Il file dovrebbe essere " + path + "."};
}

PortReport AvrdudeMissingReport() {
  return {
      "Impossibile caricare lo sketch: manca avrdude.exe, il programma che scrive sulla "
      "scheda.",
      kReinstall,
      "avrdude.exe e il suo avrdude.conf dovrebbero essere nella cartella " +
          Utf8FromWide(ProgramFolder()) + "."};
}

PortReport AvrdudeNotStartedReport(const std::string& reason) {
  return {"Impossibile avviare avrdude.exe, il programma che scrive sulla scheda.", kReinstall,
          SystemReasonLine(reason)};
}

PortReport DamagedSketchReport(const std::string& path, const std::string& problem) {
  return {
      "Impossibile caricare lo sketch: il file dimmer.hex è danneggiato, e sulla scheda non "
      "è stato scritto nulla.",
      kReinstall, "Il file: " + path + ".\nChe cosa non va: " + problem + "."};
}

PortReport UnreadableSketchReport(const std::string& path, const std::string& reason) {
  return {
      "Impossibile caricare lo sketch: non hai il permesso di leggere il file dimmer.hex, e "
      "sulla scheda non è stato scritto nulla.",
      kReinstall, "Il file: " + path + ".\n" + SystemReasonLine(reason)};
}

void StartBrenvale() {
  const std::wstring program = ProgramFolder() + L"\\brenvale.exe";
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &startup, &started) == 0) {
    throw UploadFailure("Impossibile avviare Brenvale.", "Apri Brenvale dal menu Start.",
                        "Il programma: " + Utf8FromWide(program) + ".\n" +
                            SystemReasonLine(SystemMessage(GetLastError())));
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

}  // namespace brenvale::upload
