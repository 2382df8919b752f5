/*
 * Parses the arguments of the batch command from left to right into BatchOptions, and stops at the
 * first help request or error. Anything without a leading dash is a path and may stand between
 * options. Flags are dealt with before the options that take a value, because a flag must not
 * consume the argument after it. Numbers pass through two strict helpers, and the range checks
 * follow at the option concerned. Whether the named files exist is not looked at here.
 */
#include "cli/batch_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "cli/option_reader.h"

namespace korvelin::cli {
namespace {

// The most worker processes a batch starts, and the most shards a list is cut into.
constexpr int kMaxJobs = 1024;
constexpr int kMaxShards = 1000000;

// Accepts the text only when the number fills all of it: "8x" stops early and gives nothing, as do
// an empty text, a leading space or plus sign, and a value too large for long long. Negative
// numbers do parse, so callers check the range.
std::optional<long long> ParseWhole(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Takes fractions and exponents, so "1e3" is 1000. from_chars also reads "inf" and "nan", which is
// why the finite check is needed besides the sign check.
std::optional<double> ParsePositive(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

BatchCommandLine ParseBatchArguments(const std::vector<std::string>& arguments) {
  BatchOptions options;
  OptionReader reader(arguments, "batch");
  while (!reader.Done()) {
    const std::string argument = reader.Next();
    // Help wins only over what follows it; an error in an earlier argument has already been
    // returned.
    if (argument == "--help" || argument == "-h") return HelpRequest{BatchHelp()};
    // A lone "-" counts as a path, not as an option.
    if (!argument.starts_with("-") || argument == "-") {
      options.paths.push_back(argument);
      continue;
    }
    // Paths have already been handled above, so this limit does not touch them; a path given twice
    // is merged later by CollectDrawings.
    if (!reader.FirstUse(argument)) return reader.Error(argument + " was given more than once");
    // Points at the field the flag sets, or is null for an argument that is not a flag and is
    // handled further down.
    bool* flag = argument == "--pick"     ? &options.pick
                 : argument == "--sign"   ? &options.sign
                 : argument == "--split"  ? &options.split
                 : argument == "--resume" ? &options.resume
                                          : nullptr;
    if (flag) {
      if (reader.HasInlineValue()) return reader.Error(argument + " takes no value");
      *flag = true;
      continue;
    }
    // Keep this list in step with the chain below. Its last branch takes whatever name is left, so
    // an option added only here would be parsed as --shard.
    const bool known = argument == "--config" || argument == "--signs" || argument == "--jobs" ||
                       argument == "--log" || argument == "--shard" || argument == "--timeout" ||
                       argument == "--csv" || argument == "--memory-limit";
    if (!known) return reader.Error("unknown option " + argument);
    const std::optional<std::string> value = reader.Value();
    // An empty value is refused like a missing one, so an empty configFile can only mean that
    // --config was not given.
    if (!value || value->empty()) return reader.Error(argument + " needs a value");
    if (argument == "--config") {
      options.configFile = *value;
    } else if (argument == "--signs") {
      options.signsFile = *value;
    } else if (argument == "--log") {
      options.logFile = *value;
    } else if (argument == "--csv") {
      options.csvFile = *value;
    } else if (argument == "--jobs") {
      const auto jobs = ParseWhole(*value);
      // Zero is refused because 0 in the options stands for the number of cores. Checking before
      // the cast keeps the narrowing to int lossless.
      if (!jobs || *jobs < 1 || *jobs > kMaxJobs) {
        return reader.Error("--jobs \"" + *value + "\" is not a whole number from 1 to " +
                            std::to_string(kMaxJobs));
      }
      options.jobs = static_cast<int>(*jobs);
    } else if (argument == "--timeout") {
      const auto seconds = ParsePositive(*value);
      if (!seconds) return reader.Error("--timeout \"" + *value + "\" is not a positive number");
      // Since zero does not parse as positive, 0 stays free to mean no limit. Fractions such as
      // 0.5 are kept.
      options.timeoutSeconds = *seconds;
    } else if (argument == "--memory-limit") {
      const auto megabytes = ParsePositive(*value);
      if (!megabytes || *megabytes < 16) {
        return reader.Error("--memory-limit \"" + *value + "\" is not a number of megabytes >= 16");
      }
      options.memoryLimitMb = *megabytes;
    } else {  // --shard K/N
      const auto slash = value->find('/');
      // Without a slash the whole text is read as K and N stays empty, so "3" fails the check
      // below. "2/5" gives 2 and 5, while "2/5/6" fails because "5/6" is not a whole number.
      const auto k = ParseWhole(std::string_view(*value).substr(0, slash));
      const auto n = slash == std::string::npos
                         ? std::nullopt
                         : ParseWhole(std::string_view(*value).substr(slash + 1));
      if (!k || !n || *n < 1 || *n > kMaxShards || *k < 1 || *k > *n) {
        return reader.Error("--shard \"" + *value +
                            "\" is not K/N with 1 <= K <= N <= " + std::to_string(kMaxShards));
      }
      // The checked bounds are those ShardOf expects; outside them it would return an empty shard.
      options.shardIndex = static_cast<int>(*k);
      options.shardCount = static_cast<int>(*n);
    }
  }
  // Tested only after the loop, as paths may come after the options.
  if (options.paths.empty()) return reader.Error("no drawing, folder or @list was given");
  return options;
}

std::string BatchHelp() {
  // The default log name is written out here and also held in kDefaultBatchLog, so the two must be
  // changed together.
  return "Usage: korvelin batch PATH... [--config FILE] [--pick] [--sign] [--split]\n"
         "                      [--signs FILE] [--jobs N] [--log FILE] [--resume]\n"
         "                      [--shard K/N] [--timeout SECONDS] [--memory-limit MB]\n"
         "                      [--csv FILE]\n"
         "\n"
         "Runs the component over many drawings, each in a worker process of its own, so\n"
         "that a drawing which crashes, hangs or runs out of memory fails alone. PATH is a\n"
         "drawing, a folder (searched recursively for *.dxf) or @FILE, a list of paths one\n"
         "per line. Each drawing's result document is written beside it as NAME.result.xml.\n"
         "\n"
         "Options:\n"
         "  --config, --pick, --sign, --split, --signs  as for `korvelin run`\n"
         "  --jobs N            worker processes at once (default: the number of cores)\n"
         "  --log FILE          one JSON line per drawing, written as each drawing ends\n"
         "                      (default: korvelin-batch.jsonl in the current directory)\n"
         "  --resume            skip drawings the log records as done with the same size\n"
         "                      and modification time\n"
         "  --shard K/N         take only the K-th of N equal parts of the sorted list\n"
         "  --timeout SECONDS   end a drawing's worker after this long (default: none)\n"
         "  --memory-limit MB   address space of one worker (default: the machine's memory\n"
         "                      divided by the number of workers, at least 1024)\n"
         "  --csv FILE          also write a summary, one line per drawing of this batch\n"
         "  --help              show this text\n"
         "\n"
         "On a terminal a progress line is shown on standard error.\n"
         "\n"
         "Exit status: 0 every drawing succeeded, 1 any failed, 2 the command line is wrong.\n";
}

}  // namespace korvelin::cli
