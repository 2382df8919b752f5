// The command line of `korvelin check`: its options and help text.
//
// The parser turns the arguments after the program name into the command's options, a help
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

struct CheckOptions {
  std::string drawing;
  std::string configFile;       // --config; "" = the component's default
  std::string outputDirectory;  // --output: where the pictures go; "" = the current directory
  bool json = false;            // --json: the report as one JSON document
};

using CheckCommandLine = std::variant<CheckOptions, HelpRequest, UsageError>;

// `arguments` without the program name, starting with "check".
CheckCommandLine ParseCheckArguments(const std::vector<std::string>& arguments);

std::string CheckHelp();

}  // namespace korvelin::cli
