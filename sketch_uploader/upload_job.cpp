#include "upload_job.h"

#include <future>
#include <vector>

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

// When avrdude must be stopped: before the board answers, at the first
// bound; after, at whichever of the other two comes first.
class UploadBounds {
 public:
  UploadBounds(const UploadPlan& plan, const std::atomic<bool>* stop)
      : start_(Clock::now()),
        transfer_(TransferBound(plan.sketchFileBytes, plan.baud)),
        stop_(stop) {}
  // avrdude has said something, and the reader has taken it.
  void Heard(const ProgressReader& reader) {
    if (reader.HeardTheBoard() && !answered_) {
      answered_ = true;
      answeredAt_ = lastMove_ = Clock::now();
    }
  }
  void Moved() { lastMove_ = Clock::now(); }
  Clock::time_point Due() const {
    if (stop_ != nullptr && stop_->load()) {
      return Clock::time_point::min();
    }
    if (!answered_) {
      return start_ + kBoardAnswersWithin;
    }
    return std::min(lastMove_ + kStillAtMost, answeredAt_ + transfer_);
  }
  bool Answered() const { return answered_; }
  Clock::time_point Start() const { return start_; }

 private:
  Clock::time_point start_;
  Clock::duration transfer_;
  const std::atomic<bool>* stop_;
  bool answered_ = false;
  Clock::time_point answeredAt_{};
  Clock::time_point lastMove_{};
};

}  // namespace

std::chrono::milliseconds TransferBound(std::uintmax_t sketchFileBytes, unsigned baud) {
  // At most half the file's characters are the sketch's bytes; each is
  // written and read back, ten bits on the line each way, with room for
  // avrdude's and the bootloader's turns four times over.
  const std::uintmax_t bits = sketchFileBytes / 2 * 2 * 10 * 4;
  return std::chrono::seconds(10) + std::chrono::milliseconds(bits * 1000 / (baud == 0 ? 1 : baud));
}

UploadPlan PlanUpload(const LoaderOptions& options) {
  UploadPlan plan{
      .board = {}, .files = FindLoaderFiles(), .baud = options.baud, .attempts = options.attempts};
  plan.sketchFileBytes = CheckSketchFile(plan.files.sketchPath);
  plan.board = FindBoard(options.port);
  plan.lock = LockPort(plan.board.path);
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
  // The look for programs that hold the port takes a while (on Linux it
  // reads every process's open files): it runs while avrdude starts and
  // resets the board, and a holder found stops avrdude before it writes.
  std::future<std::vector<std::string>> holdersLook =
      std::async(std::launch::async, [&plan] { return KnownHolders(plan.board.path); });
  std::vector<std::string> holders;
  bool looked = false;
  UploadBounds bounds(plan, stop);
  ProgressReader progress([&](const UploadProgress& moved) {
    bounds.Moved();
    if (onProgress) {
      onProgress(moved);
    }
  });
  const CapturedRun run = RunCaptured(
      {.argv = AvrdudeArgs(plan),
       .program = plan.files.avrdude,
       .workingDirectory = plan.files.workingDirectory,
       .extraEnv = plan.files.environment,
       .contained = true},
      [&](std::string_view output) {
        progress.Feed(output);
        bounds.Heard(progress);
      },
      [&] {
        if (!looked && holdersLook.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
          holders = holdersLook.get();
          looked = true;
        }
        return holders.empty() ? bounds.Due() : Clock::time_point::min();
      });
  if (!holders.empty()) {
    throw UploadFailure(HeldPortReport(plan.board.path, holders));
  }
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
                              .stoppedBeforeTheBoard = run.stopped && !bounds.Answered(),
                              .boardAnswered = bounds.Answered()},
                             plan.board.path, plan.baud));
  }
  std::string done = "Fatto in " + Decimal(Clock::now() - bounds.Start()) +
                     " s: lo sketch dimmer è sulla scheda" +
                     (progress.Verified() ? ", verificato" : "") +
                     ". Ora la scheda esegue i comandi di Brenvale.";
  if (!plan.board.foundAs.empty() && plan.board.foundAs != "COM4") {
    done += '\n';
    done += Com4Advice(plan.board);
  }
  return done;
}

}  // namespace brenvale::upload
