/*
 * Runs many drawings, each in a child process of this same program, and records how each one
 * ended. BatchCommand moves a drawing from `waiting` to `running` when its worker starts, and on
 * to `outcomes` when the worker ends or cannot be started. A worker hands its results back through
 * a report file in a scratch folder, which Outcome combines with the way the process ended. One
 * loop starts workers, enforces the timeout and collects ends, so its containers and counters need
 * no locking.
 */
#include "cli/batch_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "cli/batch_list.h"
#include "cli/batch_log.h"
#include "cli/batch_worker.h"
#include "cli/run_command.h"
#include "platform/input_file.h"
#include "platform/process.h"

namespace korvelin::cli {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMegabyte = 1024u * 1024u;
// The smallest default address space of a worker: the engine's worker threads reserve stacks
// and arenas well before a drawing is large.
constexpr std::uint64_t kMinDefaultWorkerBytes = 1024u * kMegabyte;
// A worker's report is small; anything larger is not one.
constexpr std::size_t kMaxReportBytes = 64u * kMegabyte;
// How much of a failed worker's standard error goes into the log.
constexpr std::size_t kMaxErrorTail = 2000;

// A worker that has been started and not yet collected. `identity` holds the drawing's size and
// modification time, taken before the start.
struct Running {
  std::string drawing;
  std::pair<std::uint64_t, std::int64_t> identity;
  Clock::time_point started;
  std::string report;
  std::string errorFile;
  bool timedOut = false;
};

// A file whose reading throws counts as empty, because a worker that died early may have left no
// report. The "64 MiB" text is separate from maxBytes and has to agree with kMaxReportBytes.
std::string ReadSmallFile(const std::string& path, std::size_t maxBytes) {
  try {
    return platform::ReadInputFile(path, "worker report", maxBytes, "64 MiB");
  } catch (const std::exception&) {
    return "";
  }
}

// Keeps the end of the text: of 2500 bytes the first 500 are dropped. Trailing line ends go
// afterwards, so the result may be shorter than the limit.
std::string Tail(const std::string& text) {
  std::string tail = text.size() > kMaxErrorTail ? text.substr(text.size() - kMaxErrorTail) : text;
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  return tail;
}

// What the log says of a worker that ended: its report, how it ended, what it cost.
DrawingOutcome Outcome(const Running& job, const platform::ChildEnd& end) {
  DrawingOutcome outcome;
  outcome.path = job.drawing;
  outcome.size = job.identity.first;
  outcome.modified = job.identity.second;
  outcome.seconds = std::chrono::duration<double>(Clock::now() - job.started).count();
  outcome.peakMemoryMb = static_cast<double>(end.peakMemoryBytes) / static_cast<double>(kMegabyte);
  outcome.exit = end.exited ? std::to_string(end.status) : "signal " + std::to_string(end.signal);

  // The last argument turns exceptions off: empty or broken text gives a discarded value, which is
  // not an object, and the outcome then rests on the way the process ended.
  const nlohmann::json report =
      nlohmann::json::parse(ReadSmallFile(job.report, kMaxReportBytes), nullptr, false);
  // Read before the status is decided, so that a failed run can keep the description from its
  // report, while a timeout or crash overwrites it.
  if (report.is_object()) ReadRunFindings(report, outcome);
  // Tested first because a worker killed for its timeout also ends by a signal and would otherwise
  // be logged as crashed.
  if (job.timedOut) {
    outcome.status = "timeout";
    outcome.hasErr = true;
    outcome.errDescription = "the run took longer than the timeout and was ended";
  } else if (!end.exited) {
    outcome.status = "crashed";
    outcome.hasErr = true;
    const std::string errors = Tail(ReadSmallFile(job.errorFile, kMaxReportBytes));
    outcome.errDescription = "the worker was ended by signal " + std::to_string(end.signal) +
                             (errors.empty() ? "" : ": " + errors);
  } else if (end.status == kExitOk) {
    outcome.status = "done";
  } else {
    outcome.status = "failed";
    outcome.hasErr = true;
    // The worker's error output is used only when the report gave no description.
    if (outcome.errDescription.empty()) {
      const std::string errors = Tail(ReadSmallFile(job.errorFile, kMaxReportBytes));
      outcome.errDescription = "the worker ended with status " + std::to_string(end.status) +
                               (errors.empty() ? "" : ": " + errors);
    }
  }
  return outcome;
}

// The progress line: drawings done and failed of the total, the rate, the time left.
class Progress {
 public:
  Progress(std::ostream& out, bool show, std::size_t total)
      : out_(out), show_(show), total_(total), started_(Clock::now()) {}

  // With 15 of 60 done after 30 seconds the rate is 0.5/s, the bar has 7 of 30 marks (7.5 cut
  // down) and 45 / 0.5 = 90 seconds show as 01:30. `done` must not exceed the total, since total_
  // - done is unsigned.
  void Update(std::size_t done, std::size_t failed) {
    if (!show_) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    constexpr int kWidth = 30;
    const int filled =
        total_ == 0 ? kWidth : static_cast<int>(kWidth * static_cast<double>(done) / total_);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    char line[200];
    const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0.0;
    // "\r" redraws the same terminal line, and the trailing blanks cover the end of a slightly
    // longer earlier one.
    std::snprintf(line, sizeof line, "\r[%s] %zu/%zu done, %zu failed, %.1f/s, %02d:%02d left  ",
                  bar.c_str(), done, total_, failed, rate, static_cast<int>(left) / 60,
                  static_cast<int>(left) % 60);
    out_ << line << std::flush;
  }
  void Finish() {
    if (show_) out_ << '\n' << std::flush;
  }

 private:
  std::ostream& out_;
  bool show_;
  std::size_t total_;
  Clock::time_point started_;
};

// The command, drawing and report come first, in that order. The configuration and sign list are
// made absolute, so they do not depend on the worker's current folder.
std::vector<std::string> WorkerArguments(const BatchOptions& options, const std::string& drawing,
                                         const std::string& report) {
  std::vector<std::string> arguments{kBatchWorkerCommand, drawing, report};
  if (!options.configFile.empty()) {
    arguments.push_back("--config");
    arguments.push_back(fs::absolute(options.configFile).string());
  }
  if (options.signsFile) {
    arguments.push_back("--signs");
    arguments.push_back(fs::absolute(*options.signsFile).string());
  }
  if (options.pick) arguments.push_back("--pick");
  if (options.sign) arguments.push_back("--sign");
  if (options.split) arguments.push_back("--split");
  return arguments;
}

// A private folder for the workers' reports and error output, removed when the batch ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvelin-batch-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the X's, so `pattern` must be a
    // writable buffer and is copied to path_ only afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    // The error_code overload reports a failed removal instead of throwing, as an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

// Returns kExitUsage when the setup, the log or the summary fails, kExitRecordedFailure when a
// drawing of this run failed, and otherwise kExitOk. Failed drawings do not stop the batch.
int BatchCommand(const BatchOptions& options, std::ostream& errors, bool showProgress) {
  std::vector<std::string> drawings;
  try {
    // The shard is cut before resume skips anything, so a drawing's shard does not depend on what
    // is already done.
    drawings = ShardOf(CollectDrawings(options.paths), options.shardIndex, options.shardCount);
  } catch (const std::exception& error) {
    errors << "korvelin batch: " << error.what() << '\n';
    return kExitUsage;
  }
  const std::string logPath = options.logFile.value_or(kDefaultBatchLog);

  std::map<std::string, DrawingOutcome> previous;
  if (options.resume) {
    try {
      // Read before BatchLog opens the same path, so `previous` holds only entries of earlier
      // runs.
      previous = ReadLog(logPath);
    } catch (const std::exception& error) {
      errors << "korvelin batch: " << error.what() << '\n';
      return kExitUsage;
    }
  }
  std::unique_ptr<BatchLog> log;
  std::unique_ptr<ScratchFolder> scratch;
  std::ofstream csv;
  try {
    log = std::make_unique<BatchLog>(logPath);
    scratch = std::make_unique<ScratchFolder>();
  } catch (const std::exception& error) {
    errors << "korvelin batch: " << error.what() << '\n';
    return kExitUsage;
  }
  // Opened before any worker starts, so that an unwritable path is reported at once and not after
  // the whole batch. An existing summary is emptied here.
  if (options.csvFile) {
    csv.open(*options.csvFile, std::ios::binary | std::ios::trunc);
    if (!csv) {
      errors << "korvelin batch: cannot write the summary \"" << *options.csvFile << "\"\n";
      return kExitUsage;
    }
  }

  const int jobs = options.jobs > 0 ? options.jobs : platform::ProcessorCount();
  std::uint64_t workerBytes = 0;
  if (options.memoryLimitMb) {
    workerBytes = static_cast<std::uint64_t>(*options.memoryLimitMb * kMegabyte);
  } else {
    // Shares the physical memory among the jobs: 16 GiB for 8 jobs gives 2 GiB each, while 8 GiB
    // for 16 jobs would give 512 MiB and is raised to 1 GiB.
    workerBytes = std::max(kMinDefaultWorkerBytes,
                           platform::PhysicalMemoryBytes() / static_cast<std::uint64_t>(jobs));
  }
  const std::string program = platform::OwnExecutable();

  std::vector<DrawingOutcome> outcomes;
  std::deque<std::string> waiting;
  for (const std::string& drawing : drawings) {
    const auto identity = FileIdentity(drawing);
    const auto before = previous.find(drawing);
    // Only a drawing logged as done, with the same size and modification time, is skipped; failed,
    // changed or unreadable ones run again. A skipped drawing goes straight to `outcomes` for the
    // summary, without a new log entry or a place in the progress counts.
    if (identity && before != previous.end() && before->second.status == "done" &&
        before->second.size == identity->first && before->second.modified == identity->second) {
      DrawingOutcome skipped = before->second;
      skipped.status = "skipped";
      outcomes.push_back(std::move(skipped));
      continue;
    }
    waiting.push_back(drawing);
  }

  std::size_t done = 0, failed = 0, serial = 0;
  Progress progress(errors, showProgress, waiting.size());
  std::map<int, Running> running;
  bool logFailed = false;
  // Called once for each drawing taken from `waiting`. A log error is printed once, after a line
  // break because the progress line is still open; the batch goes on, and the exit status reports
  // it at the end.
  auto record = [&](DrawingOutcome outcome) {
    ++done;
    if (!outcome.Succeeded()) ++failed;
    try {
      log->Write(outcome);
    } catch (const std::exception& error) {
      if (!logFailed) errors << "\nkorvelin batch: " << error.what() << '\n';
      logFailed = true;
    }
    outcomes.push_back(std::move(outcome));
    progress.Update(done, failed);
  };

  progress.Update(0, 0);
  while (!waiting.empty() || !running.empty()) {
    while (!waiting.empty() && running.size() < static_cast<std::size_t>(jobs)) {
      Running job;
      job.drawing = waiting.front();
      waiting.pop_front();
      // A drawing whose identity cannot be read gets zeros and is still started, so that it too
      // ends with a recorded outcome.
      job.identity = FileIdentity(job.drawing).value_or(std::make_pair(0, 0));
      // Numbered file names keep reports apart when drawings in different folders share a name.
      const std::string stem = std::to_string(++serial);
      job.report = (scratch->Path() / (stem + ".json")).string();
      job.errorFile = (scratch->Path() / (stem + ".err")).string();
      job.started = Clock::now();
      platform::ChildSetup setup;
      setup.program = program;
      setup.arguments = WorkerArguments(options, job.drawing, job.report);
      setup.errorFile = job.errorFile;
      setup.addressSpaceBytes = workerBytes;
      try {
        const int id = platform::StartChild(setup);
        // `job` is moved only once StartChild has returned, so the handler below can still read it
        // when the start throws.
        running.emplace(id, std::move(job));
      } catch (const std::exception& error) {
        DrawingOutcome outcome;
        outcome.path = job.drawing;
        outcome.size = job.identity.first;
        outcome.modified = job.identity.second;
        outcome.status = "failed";
        outcome.hasErr = true;
        outcome.errDescription = error.what();
        record(std::move(outcome));
      }
    }
    // Wakes for the first end, or in time for the nearest deadline.
    int waitMs = 200;
    if (options.timeoutSeconds > 0) {
      const auto now = Clock::now();
      for (auto& [id, job] : running) {
        const auto deadline =
            job.started + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(options.timeoutSeconds));
        // The flag makes the kill happen once. The job keeps its slot in `running` until the wait
        // below reports its end.
        if (!job.timedOut && now >= deadline) {
          job.timedOut = true;
          platform::KillChild(id);
        } else if (!job.timedOut) {
          // The cast cuts off part of a millisecond, so 12.7 ms left becomes 12 + 1 = 13 and the
          // wait ends after the deadline, not just before it.
          waitMs = std::min<int>(
              waitMs,
              static_cast<int>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) +
                  1);
        }
      }
    }
    const auto end = platform::WaitForAnyChild(std::max(waitMs, 1));
    // Nothing ended within the wait; going round again checks the deadlines.
    if (!end) continue;
    const auto job = running.find(end->id);
    if (job == running.end()) continue;  // not a worker of this batch
    // The outcome is built from the map entry, so erasing it, which frees the slot, has to come
    // second.
    record(Outcome(job->second, *end));
    running.erase(job);
  }
  progress.Finish();

  if (options.csvFile) {
    // Workers finish in no fixed order; sorting by path makes the order of the summary repeatable.
    std::sort(outcomes.begin(), outcomes.end(),
              [](const DrawingOutcome& a, const DrawingOutcome& b) { return a.path < b.path; });
    WriteCsv(outcomes, csv);
    // Flushed before the test, because a write error may show only when the buffer reaches the
    // file.
    csv.flush();
    if (!csv) {
      errors << "korvelin batch: cannot write the summary \"" << *options.csvFile << "\"\n";
      return kExitUsage;
    }
  }
  if (logFailed) return kExitUsage;
  return failed == 0 ? kExitOk : kExitRecordedFailure;
}

}  // namespace korvelin::cli
