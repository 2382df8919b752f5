// The `korvelin` command line: see `korvelin --help` and docs/cli.md.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/batch_command.h"
#include "cli/batch_options.h"
#include "cli/batch_worker.h"
#include "cli/check_command.h"
#include "cli/check_options.h"
#include "cli/plot_command.h"
#include "cli/run_command.h"
#include "platform/process_end.h"

namespace {

using namespace korvelin::cli;

// Prints a help text or a usage error; true when the command line was one of them.
template <typename CommandLine>
bool Answered(const CommandLine& command, int& status) {
  if (const auto* help = std::get_if<HelpRequest>(&command)) {
    std::cout << help->text;
    status = kExitOk;
    return true;
  }
  if (const auto* usage = std::get_if<UsageError>(&command)) {
    std::cerr << "korvelin: " << usage->message << "\n(`korvelin --help` lists the commands)\n";
    status = kExitUsage;
    return true;
  }
  return false;
}

// For a command that leaves its memory to the end of the process (a run, a batch worker): the
// memory is released after the caller is told of the end, not before.
int EndingWithMemoryLeftToHelper(int status) {
  korvelin::platform::ReleaseMemoryAfterProcessEnd();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = kExitOk;
  if (!arguments.empty() && arguments[0] == "check") {
    const CheckCommandLine command = ParseCheckArguments(arguments);
    if (Answered(command, status)) return status;
    return CheckCommand(std::get<CheckOptions>(command), std::cout, std::cerr);
  }
  if (!arguments.empty() && arguments[0] == "batch") {
    const BatchCommandLine command = ParseBatchArguments(arguments);
    if (Answered(command, status)) return status;
    return BatchCommand(std::get<BatchOptions>(command), std::cerr, isatty(fileno(stderr)) != 0);
  }
  if (!arguments.empty() && arguments[0] == kBatchWorkerCommand) {
    return EndingWithMemoryLeftToHelper(BatchWorker(arguments));
  }
  const Command command = ParseArguments(arguments);
  if (Answered(command, status)) return status;
  if (const auto* run = std::get_if<RunOptions>(&command)) {
    return EndingWithMemoryLeftToHelper(
        RunCommand(*run, std::cout, std::cerr, isatty(fileno(stderr)) != 0));
  }
  return PlotCommand(std::get<PlotOptions>(command), std::cerr);
}
