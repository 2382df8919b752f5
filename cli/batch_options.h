// The command line of `korvelin batch`: its options and help text.
//
// The parser turns the arguments after the program name into the batch's options, a help
// request or a usage error naming the argument at fault. It reads no files. Options take their
// value as the next argument or after "=", and each may be given once, as for `korvelin run`.
// Pure functions, usable from any thread.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/arguments.h"

namespace korvelin::cli {

struct BatchOptions {
  std::vector<std::string> paths;  // folders, drawings and @list files, as given
  std::string configFile;
  bool pick = false;
  bool sign = false;
  bool split = false;
  std::optional<std::string> signsFile;
  int jobs = 0;  // 0 = the number of cores
  std::optional<std::string> logFile;
  bool resume = false;
  int shardIndex = 1;           // --shard K/N: K, 1-based
  int shardCount = 1;           // N
  double timeoutSeconds = 0.0;  // 0 = no limit
  std::optional<std::string> csvFile;
  std::optional<double> memoryLimitMb;  // --memory-limit: address space of one worker
};

using BatchCommandLine = std::variant<BatchOptions, HelpRequest, UsageError>;

// `arguments` without the program name, starting with "batch".
BatchCommandLine ParseBatchArguments(const std::vector<std::string>& arguments);

std::string BatchHelp();

}  // namespace korvelin::cli
