#include "upload_job.h"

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

std::vector<std::string> AvrdudeArgs(const UploadPlan& plan, unsigned baud) {
  std::vector<std::string> args{"avrdude"};
  args.insert(args.end(), plan.files.configArgs.begin(), plan.files.configArgs.end());
  args.insert(args.end(), {"-c", "arduino", "-p", "atmega328p", "-b", std::to_string(baud), "-P",
                           plan.board.path, "-x", "attempts=" + std::to_string(plan.attempts), "-D",
                           "-U", "flash:w:-:i"});
  return args;
}

// When avrdude must be stopped: before the board answers, at the first
// bound; after, at whichever of the other two comes first.
class UploadBounds {
 public:
  UploadBounds(const UploadPlan& plan, unsigned baud, const std::atomic<bool>* stop)
      : start_(Clock::now()),
        answer_(BoardAnswersWithin(plan.attempts)),
        transfer_(TransferBound(plan.sketch.size(), baud)),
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
      return start_ + answer_;
    }
    return std::min(lastMove_ + kStillAtMost, answeredAt_ + transfer_);
  }
  bool Answered() const { return answered_; }

 private:
  Clock::time_point start_;
  Clock::duration answer_;
  Clock::duration transfer_;
  const std::atomic<bool>* stop_;
  bool answered_ = false;
  Clock::time_point answeredAt_;
  Clock::time_point lastMove_;
};

// The look for programs that hold the port, as far as the system tells
// without opening it (on Linux it reads every process's open files, some
// 20 ms): avrdude opens the port, which resets the board and sets the
// line's speed, only once it has passed.
void CheckNoOneHolds(const UploadPlan& plan) {
  if (const std::vector<std::string> holders = KnownHolders(plan.board.path); !holders.empty()) {
    throw UploadFailure(HeldPortReport(plan.board.path, holders));
  }
}

// One run of avrdude at one speed, and what it showed.
struct Attempt {
  CapturedRun run;
  bool answered = false;
  bool verified = false;
  bool writeCutShort = false;
};

Attempt RunAvrdude(const UploadPlan& plan, unsigned baud,
                   const std::function<void(const UploadProgress&)>& onProgress,
                   const std::atomic<bool>* stop) {
  CheckNoOneHolds(plan);
  UploadBounds bounds(plan, baud, stop);
  ProgressReader progress([&](const UploadProgress& moved) {
    bounds.Moved();
    if (onProgress) {
      onProgress(moved);
    }
  });
  Attempt attempt;
  attempt.run = RunCaptured(
      {.argv = AvrdudeArgs(plan, baud),
       .program = plan.files.avrdude,
       .workingDirectory = plan.files.workingDirectory,
       .extraEnv = plan.files.environment,
       .contained = true,
       .input = plan.sketch},
      [&](std::string_view output) {
        progress.Feed(output);
        bounds.Heard(progress);
      },
      [&] { return bounds.Due(); });
  attempt.answered = bounds.Answered();
  attempt.verified = progress.Verified();
  attempt.writeCutShort = progress.WriteCutShort();
  return attempt;
}

// Throws the report for a run that did not get as far as the board.
void Check(const Attempt& attempt, const std::atomic<bool>* stop) {
  if (!attempt.run.started && attempt.run.notFound) {
    throw UploadFailure(AvrdudeMissingReport());
  }
  if (!attempt.run.started) {
    throw UploadFailure(AvrdudeNotStartedReport(attempt.run.startError));
  }
  if (stop != nullptr && stop->load()) {
    throw UploadFailure("Caricamento interrotto.",
                        "Carica di nuovo lo sketch prima di usare Brenvale.",
                        PartOfASketch(attempt.writeCutShort));
  }
}

AvrdudeEnd EndOf(const Attempt& attempt) {
  const CapturedRun& run = attempt.run;
  return {.output = run.output,
          .exitStatus = run.stopped ? 1 : run.exitStatus,
          .stopped = run.stopped,
          .stoppedBeforeTheBoard = run.stopped && !attempt.answered,
          .boardAnswered = attempt.answered,
          .writeCutShort = attempt.writeCutShort,
          .alsoTriedBaud = 0};
}

}  // namespace

std::chrono::milliseconds BoardAnswersWithin(unsigned attempts) {
  // avrdude's start, its open and first reset of the board (and Wine's
  // start, under Wine), then each attempt.
  return std::chrono::seconds(3) + attempts * kOneAttemptAtMost;
}

std::chrono::milliseconds TransferBound(std::uintmax_t sketchFileBytes, unsigned baud) {
  // At most half the file's characters are the sketch's bytes; each is
  // written and read back, ten bits on the line each way, with room for
  // avrdude's and the bootloader's turns four times over.
  const std::uintmax_t bits = sketchFileBytes / 2 * 2 * 10 * 4;
  return std::chrono::seconds(10) + std::chrono::milliseconds(bits * 1000 / (baud == 0 ? 1 : baud));
}

UploadPlan PlanUpload(const LoaderOptions& options) {
  UploadPlan plan{.board = {},
                  .files = FindLoaderFiles(),
                  .baud = options.baud,
                  .attempts = options.attempts,
                  .tryOldSpeed = !options.baudChosen && options.baud != kOldBootloaderBaud,
                  .sketch = {},
                  .lock = nullptr};
  plan.sketch = CheckSketchFile(plan.files.sketchPath);
  plan.board = FindBoard(options.port);
  plan.lock = LockPort(plan.board.path);
  CheckUserMayOpenPort(plan.board.path);
  return plan;
}

std::string StartLine(const UploadPlan& plan) {
  return "Carico lo sketch dimmer sulla scheda collegata a " + Where(plan.board) + ", a " +
         std::to_string(plan.baud) + " baud...";
}

UploadDone RunUpload(const UploadPlan& plan,
                     const std::function<void(const UploadProgress&)>& onProgress,
                     const std::atomic<bool>* stop) {
  const Clock::time_point start = Clock::now();
  unsigned baud = plan.baud;
  Attempt attempt = RunAvrdude(plan, baud, onProgress, stop);
  Check(attempt, stop);
  AvrdudeEnd end = EndOf(attempt);
  if (attempt.run.exitStatus != 0 && plan.tryOldSpeed && BoardNeverAnswered(end)) {
    baud = kOldBootloaderBaud;
    attempt = RunAvrdude(plan, baud, onProgress, stop);
    Check(attempt, stop);
    end = EndOf(attempt);
    end.alsoTriedBaud = plan.baud;
  }
  if (attempt.run.exitStatus != 0) {
    throw UploadFailure(AvrdudeFailureReport(end, plan.board.path, baud));
  }
  UploadDone done{"Fatto in " + Decimal(Clock::now() - start) +
                      " s: lo sketch dimmer è sulla scheda" +
                      (attempt.verified ? " e la verifica è riuscita." : "."),
                  "Ora la scheda esegue i comandi di Brenvale."};
  if (baud != plan.baud) {
    done.notes += "\nLa scheda ha risposto a " + std::to_string(baud) +
                  " baud, la velocità del vecchio bootloader, e non a " +
                  std::to_string(plan.baud) + ".";
  }
  if (!plan.board.foundAs.empty() && plan.board.foundAs != "COM4") {
    done.notes += '\n';
    done.notes += Com4Advice(plan.board);
  }
  return done;
}

}  // namespace brenvale::upload
