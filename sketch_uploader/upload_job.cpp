#include "upload_job.h"

#include "captured_run.h"
#include "sketch_file.h"
#include "system_ports.h"
#include "upload_failure.h"
#include "upload_report.h"

namespace brenvale::upload {
namespace {

// "1,5": seconds to a tenth, as Italian writes them, whatever the locale.
std::string Decimal(std::chrono::duration<double> took) {
  const long long tenths = std::chrono::round<std::chrono::milliseconds>(took).count() / 100;
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

std::vector<std::string> AvrdudeArgs(const UploadPlan& plan) {
  std::vector<std::string> args{"avrdude"};
  args.insert(args.end(), plan.files.configArgs.begin(), plan.files.configArgs.end());
  args.insert(args.end(), {"-c", "arduino", "-p", "atmega328p", "-b", std::to_string(plan.baud),
                           "-P", plan.board.path, "-x", "attempts=" + std::to_string(plan.attempts),
                           "-D", "-U", "flash:w:" + plan.files.sketchArg + ":i"});
  return args;
}

}  // namespace

UploadPlan PlanUpload(const LoaderOptions& options) {
  UploadPlan plan{
      .board = {}, .files = FindLoaderFiles(), .baud = options.baud, .attempts = options.attempts};
  CheckSketchFile(plan.files.sketchPath);
  plan.board = FindBoard(options.port);
  CheckPortCanBeOpened(plan.board.path);
  return plan;
}

std::string StartLine(const UploadPlan& plan) {
  return "Carico lo sketch dimmer sulla scheda su " + Where(plan.board) + ", a " +
         std::to_string(plan.baud) + " baud...";
}

std::string RunUpload(const UploadPlan& plan,
                      const std::function<void(const UploadProgress&)>& onProgress,
                      const std::atomic<bool>* stop) {
  ProgressReader progress(onProgress);
  const Clock::time_point start = Clock::now();
  Clock::time_point lastOutput = start;
  const CapturedRun run = RunCaptured(
      {.argv = AvrdudeArgs(plan),
       .program = plan.files.avrdude,
       .workingDirectory = plan.files.workingDirectory,
       .extraEnv = plan.files.environment,
       .contained = true},
      [&](std::string_view output) {
        lastOutput = Clock::now();
        progress.Feed(output);
      },
      [&] {
        if (stop != nullptr && stop->load()) {
          return Clock::time_point::min();
        }
        return progress.HeardTheBoard() ? lastOutput + kSilentAtMost : start + kBoardAnswersWithin;
      });
  if (!run.started && run.notFound) {
    throw UploadFailure(AvrdudeMissingReport());
  }
  if (!run.started) {
    throw UploadFailure("Impossibile avviare avrdude (" + run.startError + ").");
  }
  if (stop != nullptr && stop->load()) {
    throw UploadFailure("Caricamento interrotto.");
  }
  if (run.stopped || run.exitStatus != 0) {
    throw UploadFailure(
        AvrdudeFailureReport({.output = run.output,
                              .exitStatus = run.exitStatus,
                              .stopped = run.stopped,
                              .stoppedBeforeTheBoard = run.stopped && !progress.HeardTheBoard()},
                             plan.board.path, plan.baud));
  }
  std::string done = "Fatto in " + Decimal(Clock::now() - start) +
                     " s: lo sketch dimmer è sulla scheda, verificato. Ora la scheda esegue i "
                     "comandi di Brenvale.";
  if (!plan.board.foundAs.empty() && plan.board.foundAs != "COM4") {
    done += '\n';
    done += Com4Advice(plan.board);
  }
  return done;
}

}  // namespace brenvale::upload
