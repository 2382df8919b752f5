// The record of a batch: what happened to each drawing, one JSON line per drawing appended to
// the log as the drawing ends, so that a batch that is killed loses nothing already done; the
// reading of an earlier log for --resume; and the CSV summary.
//
// A line holds the drawing's path, size and modification time, the frames found and each
// frame's type, name, DWF file and status, HasErr and ErrDescription, how the worker ended, the
// seconds and the peak memory. Each line is written with one write call on a file opened for
// appending, so the lines of shards sharing a log do not interleave. Single-threaded.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvelin::cli {

struct FrameOutcome {
  std::string type;    // the result's "Type"
  std::string name;    // the frame's hyperlink
  std::string dwf;     // the plot file of a split, "" without one
  std::string status;  // "done", "failed" (the scan failed here) or "not scanned" (after it)
};

struct DrawingOutcome {
  std::string path;  // absolute
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the file's modification time, nanoseconds since 1970 (UTC)
  int framesFound = 0;        // entities on the frame layer
  std::vector<FrameOutcome> frames;
  bool hasErr = false;
  std::string errDescription;
  // "done", "failed" (the run recorded a failure or could not run), "timeout", "crashed"
  // (killed by a signal: a crash or running out of memory), "skipped" (--resume).
  std::string status;
  std::string exit;  // "0", "1", ... or "signal 9"
  double seconds = 0.0;
  double peakMemoryMb = 0.0;
  std::string result;  // the result document written, "" when none

  bool Succeeded() const { return status == "done" || status == "skipped"; }
};

// The size and modification time of a file, or nothing when it cannot be read.
std::optional<std::pair<std::uint64_t, std::int64_t>> FileIdentity(const std::string& path);

// Sets the run's findings in `outcome` (the frames found, each frame, HasErr, ErrDescription and
// the result document) from `from`, a worker's report or a log line, which name them alike; a
// finding `from` lacks is left at its default. Throws nlohmann::json::type_error for a finding
// of the wrong kind.
void ReadRunFindings(const nlohmann::json& from, DrawingOutcome& outcome);

std::string ToJsonLine(const DrawingOutcome& outcome);
// The outcome of a JSON line, or nothing for a line that is not one (a line cut by a kill).
std::optional<DrawingOutcome> FromJsonLine(const std::string& line);

// The drawings an existing log records as done, by path, with the latest line of each path
// winning. A missing log is an empty record; an unreadable one throws std::runtime_error.
std::map<std::string, DrawingOutcome> ReadLog(const std::string& logPath);

class BatchLog {
 public:
  // Opens `path` for appending, creating it. Throws std::runtime_error naming it when it cannot.
  explicit BatchLog(const std::string& path);
  ~BatchLog();
  BatchLog(const BatchLog&) = delete;
  BatchLog& operator=(const BatchLog&) = delete;

  // Appends the outcome's line. Throws std::runtime_error when it cannot be written.
  void Write(const DrawingOutcome& outcome);

 private:
  std::ofstream out_;
  std::string path_;
};

// The CSV summary: a header, then one line per outcome.
void WriteCsv(const std::vector<DrawingOutcome>& outcomes, std::ostream& out);

}  // namespace korvelin::cli
