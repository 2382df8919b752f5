// The `korvelin` command line: see `korvelin --help` and docs/cli.md.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/plot_command.h"
#include "cli/run_command.h"

int main(int argc, char** argv) {
  using namespace korvelin::cli;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const Command command = ParseArguments(arguments);
  if (const auto* help = std::get_if<HelpRequest>(&command)) {
    std::cout << help->text;
    return kExitOk;
  }
  if (const auto* usage = std::get_if<UsageError>(&command)) {
    std::cerr << "korvelin: " << usage->message << "\n(`korvelin --help` lists the commands)\n";
    return kExitUsage;
  }
  if (const auto* run = std::get_if<RunOptions>(&command)) {
    return RunCommand(*run, std::cout, std::cerr, isatty(fileno(stderr)) != 0);
  }
  return PlotCommand(std::get<PlotOptions>(command), std::cerr);
}
