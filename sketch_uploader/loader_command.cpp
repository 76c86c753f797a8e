#include "loader_command.h"

#include <cstdio>
#include <exception>

#include "console.h"
#include "loader_options.h"
#include "upload_failure.h"
#include "upload_job.h"

namespace brenvale::upload {
namespace {

// avrdude's progress as Italian lines. On a terminal the line counts up in
// place; elsewhere each step gets one line once it is done.
class ProgressLines {
 public:
  explicit ProgressLines(bool terminal) : terminal_(terminal) {}

  void Show(const UploadProgress& progress) {
    if (!terminal_ && !progress.done) {
      return;
    }
    char percent[16];
    std::snprintf(percent, sizeof percent, terminal_ ? "%3u%%" : "%u%%", progress.percent);
    std::string line = terminal_ ? "\r" : "";
    line += StepName(progress.step) + ": " + percent;
    if (progress.done) {
      line += progress.seconds.empty() ? "\n" : " (" + progress.seconds + ")\n";
    }
    PrintOutput(line);
  }

 private:
  bool terminal_;
};

}  // namespace

int RunLoaderCommand(const std::vector<std::string>& args, const std::atomic<bool>* stop) {
  const CommandLine line = ParseCommandLine(args);
  if (line.asked == CommandLine::Asked::kHelp) {
    PrintOutput(Usage());
    return 0;
  }
  if (line.asked == CommandLine::Asked::kMistake) {
    PrintError("brenvale-carica-sketch: " + line.mistake + "\n" + Usage());
    return 2;
  }
  try {
    const UploadPlan plan = PlanUpload(line.options);
    PrintOutput(StartLine(plan) + "\n");
    ProgressLines lines(OutputIsTerminal());
    const auto show = [&lines](const UploadProgress& progress) { lines.Show(progress); };
    const UploadDone done = RunUpload(plan, show, stop);
    PrintOutput(done.summary + "\n" + (done.notes.empty() ? "" : done.notes + "\n"));
    return 0;
  } catch (const UploadFailure& failure) {
    // Problem, action, the command to type, then the details.
    PrintError(ReportText(failure.Report()) + "\n");
  } catch (const std::exception& error) {
    PrintError(std::string("Errore inatteso: ") + error.what() + "\n");
  }
  return 1;
}

}  // namespace brenvale::upload
