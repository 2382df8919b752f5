/*
 * Turns a drawing's outcome into a JSON line and back, appends such lines to the log, loads a log
 * into a map keyed by path, and writes the CSV table. ToJsonLine and FromJsonLine have to agree on
 * the key names, and ReadRunFindings reads the keys that a log line shares with a worker's report.
 * BatchLog only appends, so one path may occur on several lines; ReadLog settles that by letting a
 * later line replace an earlier one.
 */
#include "cli/batch_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/input_file.h"

namespace korvelin::cli {
namespace {

// Logs are read whole within this bound: some hundred bytes a drawing for millions of drawings.
constexpr std::size_t kMaxLogBytes = std::size_t{4096} * 1024u * 1024u;

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b,c becomes "a""b,c".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::optional<std::pair<std::uint64_t, std::int64_t>> FileIdentity(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // The file clock may count from another epoch, so the time is moved to the system clock first.
  // The fixed nanosecond unit keeps stored values comparable whatever the clock's tick.
  const std::int64_t modified = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::file_clock::to_sys(time).time_since_epoch())
                                    .count();
  return std::make_pair(static_cast<std::uint64_t>(size), modified);
}

// A default stands in only for a missing key; a key of the wrong kind throws, possibly after some
// fields were set. Frames are appended, so the outcome should come in without any.
void ReadRunFindings(const nlohmann::json& from, DrawingOutcome& outcome) {
  outcome.framesFound = from.value("framesFound", 0);
  for (const auto& frame : from.value("frames", nlohmann::json::array())) {
    outcome.frames.push_back({frame.value("type", ""), frame.value("name", ""),
                              frame.value("dwf", ""), frame.value("status", "")});
  }
  outcome.hasErr = from.value("HasErr", false);
  outcome.errDescription = from.value("ErrDescription", "");
  outcome.result = from.value("result", "");
}

std::string ToJsonLine(const DrawingOutcome& outcome) {
  nlohmann::json frames = nlohmann::json::array();
  for (const FrameOutcome& frame : outcome.frames) {
    frames.push_back(
        {{"type", frame.type}, {"name", frame.name}, {"dwf", frame.dwf}, {"status", frame.status}});
  }
  const nlohmann::json line{{"path", outcome.path},
                            {"size", outcome.size},
                            {"modified", outcome.modified},
                            {"framesFound", outcome.framesFound},
                            {"frames", std::move(frames)},
                            {"HasErr", outcome.hasErr},
                            {"ErrDescription", outcome.errDescription},
                            {"status", outcome.status},
                            {"exit", outcome.exit},
                            {"seconds", outcome.seconds},
                            {"peakMemoryMb", outcome.peakMemoryMb},
                            {"result", outcome.result}};
  // No indent keeps the object on one line, and line breaks inside strings are escaped, which the
  // line-by-line reading in ReadLog depends on. Bytes that are not valid UTF-8, as a path may
  // hold, are replaced; the default handler would throw.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<DrawingOutcome> FromJsonLine(const std::string& text) {
  const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
  if (line.is_discarded() || !line.is_object()) return std::nullopt;
  try {
    DrawingOutcome outcome;
    // Path, size, modified and status are required: at() throws when one is missing and the line
    // is dropped. The other keys fall back to defaults.
    outcome.path = line.at("path").get<std::string>();
    outcome.size = line.at("size").get<std::uint64_t>();
    outcome.modified = line.at("modified").get<std::int64_t>();
    ReadRunFindings(line, outcome);
    outcome.status = line.at("status").get<std::string>();
    outcome.exit = line.value("exit", "");
    outcome.seconds = line.value("seconds", 0.0);
    outcome.peakMemoryMb = line.value("peakMemoryMb", 0.0);
    return outcome;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::map<std::string, DrawingOutcome> ReadLog(const std::string& logPath) {
  std::map<std::string, DrawingOutcome> record;
  std::error_code ec;
  // Only a clear "does not exist" gives an empty record. A query that fails goes on to the read
  // instead of passing for a missing log.
  if (!std::filesystem::exists(logPath, ec) && !ec) return record;
  std::string text;
  try {
    text = platform::ReadInputFile(logPath, "batch log", kMaxLogBytes, "4 GiB");
  } catch (const std::exception& error) {
    throw std::runtime_error(error.what());
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Lines that do not parse are skipped. No status is filtered out, so a failed drawing's last
    // line is in the record too and callers must look at the status.
    if (auto outcome = FromJsonLine(line)) record[outcome->path] = std::move(*outcome);
  }
  return record;
}

BatchLog::BatchLog(const std::string& path) : path_(path) {
  // No buffer of its own: each line goes to the file in one write on a descriptor opened for
  // appending.
  out_.rdbuf()->pubsetbuf(nullptr, 0);
  // The buffer setting above has to precede this call, as libstdc++ ignores it on an open file.
  out_.open(path, std::ios::binary | std::ios::app);
  if (!out_) {
    throw std::runtime_error("cannot write the log \"" + path + "\": " + std::strerror(errno));
  }
}

BatchLog::~BatchLog() = default;

void BatchLog::Write(const DrawingOutcome& outcome) {
  // The newline joins the text before writing, so that a line and its end go out together.
  const std::string line = ToJsonLine(outcome) + "\n";
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  out_.flush();
  // The stream's error state is not cleared, so after one failure later calls throw as well.
  if (!out_) throw std::runtime_error("cannot write the log \"" + path_ + "\"");
}

void WriteCsv(const std::vector<DrawingOutcome>& outcomes, std::ostream& out) {
  out << "path,size,frames_found,frames_done,status,exit,has_err,err_description,seconds,"
         "peak_memory_mb,result\n";
  for (const DrawingOutcome& o : outcomes) {
    int done = 0;
    // Frames marked done, failed and not scanned give 1 here, while framesFound is a separate
    // count taken from the run.
    for (const FrameOutcome& frame : o.frames) done += frame.status == "done" ? 1 : 0;
    out << CsvField(o.path) << ',' << o.size << ',' << o.framesFound << ',' << done << ','
        << o.status << ',' << CsvField(o.exit) << ',' << (o.hasErr ? "true" : "false") << ','
        << CsvField(o.errDescription) << ',' << o.seconds << ',' << o.peakMemoryMb << ','
        << CsvField(o.result) << '\n';
  }
}

}  // namespace korvelin::cli
