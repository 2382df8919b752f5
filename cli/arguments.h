// The command line of `korvelin`: its commands, their options, and the help texts.
//
// ParseArguments turns argv into one command (run, plot or help) or a usage error with a message
// that names the argument at fault. It reads no files; the commands do. Options take their value
// as the next argument or after "=" ("--output out.xml", "--output=out.xml"); each may be given
// once. Pure functions, usable from any thread.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvelin::cli {

struct RunOptions {
  std::string drawing;
  std::string configFile;  // --config; "" = the component's default
  bool pick = false;
  bool sign = false;
  bool split = false;
  std::optional<std::string> signsFile;   // --signs: the sign list
  std::optional<std::string> signString;  // --sign-string: handed back from every OnBeginSign
  std::optional<std::string> eventsFile;  // --events: "-" = standard error
  std::optional<std::string> outputFile;  // --output: standard output when absent
  std::vector<std::string> fontFolders;   // --fonts, repeatable: searched after the drawing's
};

struct PlotOptions {
  std::string drawing;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // --window
  bool haveWindow = false;                // --window given; else the layout's extents
  std::string outputFile;                 // --output, .svg or .dwf
  bool activeLayout = false;              // --active-layout: plot the active layout
  std::string layout;                     // --layout NAME: plot that layout; empty when absent
};

// `korvelin --help`, `korvelin run --help`, `korvelin plot --help`: the text to print.
struct HelpRequest {
  std::string text;
};

struct UsageError {
  std::string message;
};

using Command = std::variant<RunOptions, PlotOptions, HelpRequest, UsageError>;

// The command that `arguments` (argv without the program name) ask for.
Command ParseArguments(const std::vector<std::string>& arguments);

std::string GeneralHelp();
std::string RunHelp();
std::string PlotHelp();

}  // namespace korvelin::cli
