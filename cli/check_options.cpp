/*
 * Turns the arguments into options in one pass from left to right, returning at the first help
 * request or fault. An argument is taken either as the drawing or as an option; options are
 * checked for repetition first, then --json sets its flag and the others have their value stored
 * in a string field. Only after the last argument is a missing drawing reported, since the drawing
 * may stand before or after the options.
 */
#include "cli/check_options.h"

#include "cli/option_reader.h"

namespace korvelin::cli {

CheckCommandLine ParseCheckArguments(const std::vector<std::string>& arguments) {
  CheckOptions options;
  OptionReader reader(arguments, "check");
  bool haveDrawing = false;
  while (!reader.Done()) {
    const std::string argument = reader.Next();
    // Help wins over whatever follows it, but a fault earlier on the line has already been
    // returned.
    if (argument == "--help" || argument == "-h") return HelpRequest{CheckHelp()};
    // A lone "-" counts as a drawing name, not as an option.
    if (!argument.starts_with("-") || argument == "-") {
      if (haveDrawing) return reader.Error("a second drawing \"" + argument + "\" was given");
      options.drawing = argument;
      haveDrawing = true;
      continue;
    }
    if (!reader.FirstUse(argument)) return reader.Error(argument + " was given more than once");
    if (argument == "--json") {
      if (reader.HasInlineValue()) return reader.Error("--json takes no value");
      options.json = true;
      continue;
    }
    std::string* target = argument == "--config"   ? &options.configFile
                          : argument == "--output" ? &options.outputDirectory
                                                   : nullptr;
    // Tested before the value is fetched, so an unknown option is not reported as one lacking a
    // value.
    if (!target) return reader.Error("unknown option " + argument);
    std::optional<std::string> value = reader.Value();
    // An empty value is refused because "" in CheckOptions means the default: "--output=" would
    // otherwise quietly select the current directory.
    if (!value || value->empty()) return reader.Error(argument + " needs a value");
    *target = std::move(*value);
  }
  if (!haveDrawing) return reader.Error("no drawing was given");
  return options;
}

std::string CheckHelp() {
  return "Usage: korvelin check DRAWING [--config FILE] [--output DIR] [--json]\n"
         "\n"
         "Shows what a run would read from each frame of DRAWING, without changing it: the\n"
         "value of every title-bar property and parts-list cell, and the faults of the\n"
         "configuration. For every frame a picture (FRAME.svg and FRAME.png) shows the\n"
         "frame with each window and sign box drawn over it, labelled with its name and\n"
         "value; texts a window takes are shaded green, texts it cuts through red.\n"
         "\n"
         "Options:\n"
         "  --config FILE  the pick configuration; without it the component's default\n"
         "                 PickConfig.xml is used\n"
         "  --output DIR   the folder for the pictures (made when missing); without it the\n"
         "                 current directory\n"
         "  --json         write the report as JSON instead of text\n"
         "  --help         show this text\n"
         "\n"
         "Exit status: 0 nothing was found, 1 findings (or the drawing or configuration could\n"
         "not be read), 2 the command line is wrong or the pictures cannot be written.\n";
}

}  // namespace korvelin::cli
