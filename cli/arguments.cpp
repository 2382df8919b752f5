/*
 * Turns the argument list into one Command, which holds options, a help text or an error message,
 * and prints nothing itself. ParseArguments picks a parser by the first argument; ParseRun and
 * ParsePlot then pull names and values from an ArgumentReader, left to right, and return at the
 * first argument they cannot accept. Checks that need the whole line, such as a missing drawing,
 * come after the loop. A name written with "=value" leaves that value pending in the reader, so a
 * branch must take it with Value() or refuse it with HadInlineValue() before the next name is
 * read.
 */
#include "cli/arguments.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

#include "core/ascii_case.h"
#include "core/comma_split.h"

namespace korvelin::cli {

namespace {

// Walks the arguments of one command, splitting "--name=value" and taking option values.
class ArgumentReader {
 public:
  // Keeps a reference to the caller's list, which must outlive the reader. The parsers pass 1 as
  // `first`, because element 0 is the command's name.
  ArgumentReader(const std::vector<std::string>& arguments, std::size_t first)
      : arguments_(arguments), next_(first) {}

  // A pending inline value counts as unread input, so the walk is not over while one is held, even
  // after the last argument.
  bool Done() const { return next_ >= arguments_.size() && !pendingValue_; }

  // The next argument; for "--name=value" the name, keeping the value for Value().
  std::string Next() {
    // There is no bounds check: the parsers call Next() only after Done() returned false and with
    // no value pending.
    std::string argument = arguments_[next_++];
    if (argument.starts_with("--")) {
      // Only the first "=" splits, so "--sign-string=a=b" gives the name "--sign-string" and the
      // value "a=b". "--output=" gives an empty value, which still counts as one. Arguments
      // without the leading "--" stay whole, so a drawing may be called "a=b.dxf".
      if (const auto equals = argument.find('='); equals != std::string::npos) {
        pendingValue_ = argument.substr(equals + 1);
        argument.resize(equals);
      }
    }
    return argument;
  }

  // The value of option `name`, or nullopt when there is none.
  std::optional<std::string> Value() {
    if (pendingValue_) {
      std::optional<std::string> value = std::move(pendingValue_);
      // Moving from an optional leaves it engaged with a moved-from string. Without the reset
      // Done() would stay false and the next Value() would return that leftover.
      pendingValue_.reset();
      return value;
    }
    if (next_ >= arguments_.size()) return std::nullopt;
    // The next argument is taken as it stands, even when it begins with "-". That lets "--window
    // -10,0,5,5" and "--events -" work; it also means that "--config --pick" reads "--pick" as the
    // file name.
    return arguments_[next_++];
  }

  // True (and the value dropped) when the last option was written "--flag=value".
  bool HadInlineValue() {
    // Looks only at text after "=", so an argument that follows the flag stays in place for
    // Next().
    const bool had = pendingValue_.has_value();
    pendingValue_.reset();
    return had;
  }

 private:
  const std::vector<std::string>& arguments_;
  std::size_t next_;
  std::optional<std::string> pendingValue_;
};

// The whole text must be one finite number. from_chars stops at the first character it cannot use,
// so "12mm" yields 12 but leaves ptr short of end and is refused. It also accepts "inf" and "nan",
// hence the isfinite test; empty text and "1e999" come back as errors.
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "X1,Y1,X2,Y2" as four numbers.
std::optional<std::vector<double>> ParseWindow(std::string_view text) {
  // "0,0,420,297" gives {0, 0, 420, 297}; "0,0,420" has three items and is refused. The corners
  // are not put in order, so X1 may be greater than X2.
  const std::vector<std::string> items = SplitAtCommas(text);
  if (items.size() != 4) return std::nullopt;
  std::vector<double> numbers;
  for (const std::string& item : items) {
    const auto number = ParseNumber(item);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  return numbers;
}

// Tries each argument as help, drawing, --fonts and then as an option allowed once. Help returns
// at once and so hides mistakes further right, while a mistake further left is reported instead of
// the help.
Command ParseRun(const std::vector<std::string>& arguments) {
  RunOptions options;
  ArgumentReader reader(arguments, 1);
  std::set<std::string> seen;
  bool haveDrawing = false;
  while (!reader.Done()) {
    const std::string argument = reader.Next();
    if (argument == "--help" || argument == "-h") return HelpRequest{RunHelp()};
    // A lone "-" is accepted as a drawing name here; in ParsePlot it ends up as an unknown option.
    if (!argument.starts_with("-") || argument == "-") {
      if (haveDrawing) return UsageError{"run: a second drawing \"" + argument + "\" was given"};
      options.drawing = argument;
      haveDrawing = true;
      continue;
    }
    // Comes before the `seen` check because --fonts may be repeated. The folders keep their
    // command-line order.
    if (argument == "--fonts") {
      std::optional<std::string> folder = reader.Value();
      if (!folder) return UsageError{"run: --fonts needs a value"};
      options.fontFolders.push_back(std::move(*folder));
      continue;
    }
    // The reader has already cut off any "=value", so "--config a --config=b" is caught as a
    // repeat.
    if (!seen.insert(argument).second) {
      return UsageError{"run: " + argument + " was given more than once"};
    }
    bool* flag = argument == "--pick"    ? &options.pick
                 : argument == "--sign"  ? &options.sign
                 : argument == "--split" ? &options.split
                                         : nullptr;
    if (flag) {
      if (reader.HadInlineValue()) return UsageError{"run: " + argument + " takes no value"};
      *flag = true;
      continue;
    }
    // Points at the field that receives the value, so that reading it and reporting a missing one
    // are written once. configFile is a plain string and not an optional, so --config goes through
    // the local `config`.
    std::optional<std::string>* target = nullptr;
    std::optional<std::string> config;
    if (argument == "--config") {
      target = &config;
    } else if (argument == "--signs") {
      target = &options.signsFile;
    } else if (argument == "--sign-string") {
      target = &options.signString;
    } else if (argument == "--events") {
      target = &options.eventsFile;
    } else if (argument == "--output") {
      target = &options.outputFile;
    } else {
      return UsageError{"run: unknown option " + argument};
    }
    *target = reader.Value();
    if (!*target) return UsageError{"run: " + argument + " needs a value"};
    // Engaged only in the pass that read --config. "--config=" leaves configFile empty, which
    // stands for the default configuration.
    if (config) options.configFile = *config;
  }
  if (!haveDrawing) return UsageError{"run: no drawing was given"};
  return options;
}

// Options may come in any order, so the loop judges each one alone, and the rules between options
// are checked once all have been read.
Command ParsePlot(const std::vector<std::string>& arguments) {
  PlotOptions options;
  ArgumentReader reader(arguments, 1);
  std::set<std::string> seen;
  bool haveDrawing = false, haveWindow = false, haveOutput = false;
  while (!reader.Done()) {
    const std::string argument = reader.Next();
    if (argument == "--help" || argument == "-h") return HelpRequest{PlotHelp()};
    if (!argument.starts_with("-")) {
      if (haveDrawing) return UsageError{"plot: a second drawing \"" + argument + "\" was given"};
      options.drawing = argument;
      haveDrawing = true;
      continue;
    }
    if (!seen.insert(argument).second) {
      return UsageError{"plot: " + argument + " was given more than once"};
    }
    if (argument == "--active-layout") {
      if (reader.HadInlineValue()) return UsageError{"plot: " + argument + " takes no value"};
      options.activeLayout = true;
    } else if (argument == "--layout") {
      const std::optional<std::string> value = reader.Value();
      // An empty name is refused because an empty `layout` is how PlotOptions says that --layout
      // was absent; the checks below rely on that.
      if (!value || value->empty()) return UsageError{"plot: --layout needs a layout name"};
      options.layout = *value;
    } else if (argument == "--window") {
      const std::optional<std::string> value = reader.Value();
      if (!value) return UsageError{"plot: --window needs a value X1,Y1,X2,Y2"};
      const auto window = ParseWindow(*value);
      if (!window) {
        return UsageError{"plot: --window \"" + *value + "\" is not four numbers X1,Y1,X2,Y2"};
      }
      options.x1 = (*window)[0];
      options.y1 = (*window)[1];
      options.x2 = (*window)[2];
      options.y2 = (*window)[3];
      haveWindow = true;
      // The local flag serves the check after the loop; this field tells the reader of the options
      // whether x1 to y2 were given or are just their initial zeros.
      options.haveWindow = true;
    } else if (argument == "--output") {
      const std::optional<std::string> value = reader.Value();
      if (!value) return UsageError{"plot: --output needs a file name"};
      options.outputFile = *value;
      haveOutput = true;
    } else {
      return UsageError{"plot: unknown option " + argument};
    }
  }
  if (!haveDrawing) return UsageError{"plot: no drawing was given"};
  if (options.activeLayout && !options.layout.empty()) {
    return UsageError{"plot: --active-layout and --layout name two layouts; give one"};
  }
  // Only a named layout can do without a window; --active-layout alone still needs one.
  if (!haveWindow && options.layout.empty()) {
    return UsageError{"plot: --window X1,Y1,X2,Y2 is required (without --layout)"};
  }
  if (!haveOutput) return UsageError{"plot: --output FILE.svg or FILE.dwf is required"};
  // The extension runs from the last dot, and case is ignored: "plan.v2.SVG" gives ".SVG" and
  // passes. A name without a dot gives "" and is refused. The search covers the folder part too,
  // so "out.d/plan" gives ".d/plan" and is refused as well.
  const auto dot = options.outputFile.rfind('.');
  std::string extension = dot == std::string::npos ? "" : options.outputFile.substr(dot);
  if (!EqualsNoCase(extension, ".svg") && !EqualsNoCase(extension, ".dwf")) {
    return UsageError{"plot: --output \"" + options.outputFile + "\" must end in .svg or .dwf"};
  }
  return options;
}

}  // namespace

Command ParseArguments(const std::vector<std::string>& arguments) {
  // Must come first, since the next line reads element 0.
  if (arguments.empty()) return UsageError{"no command was given"};
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h" || command == "help") {
    return HelpRequest{GeneralHelp()};
  }
  if (command == "run") return ParseRun(arguments);
  if (command == "plot") return ParsePlot(arguments);
  return UsageError{"unknown command \"" + command + "\""};
}

std::string GeneralHelp() {
  return "Usage: korvelin COMMAND ...\n"
         "\n"
         "Reads drawing frames of DXF drawings: their title-bar properties and parts lists,\n"
         "draws signatures into their sign boxes and plots each frame to a file.\n"
         "\n"
         "Commands:\n"
         "  run DRAWING [options]   pick, sign and split the frames of a drawing and print the\n"
         "                          result document\n"
         "  plot DRAWING --window X1,Y1,X2,Y2 --output FILE.svg|FILE.dwf\n"
         "                          plot a window of the drawing\n"
         "  check DRAWING [options] show what a run would read from each frame, with a\n"
         "                          picture per frame, and the configuration's faults\n"
         "  batch PATH... [options]  run over many drawings, each in a worker process,\n"
         "                          with a log of what happened to each\n"
         "\n"
         "`korvelin COMMAND --help` describes a command.\n";
}

// This text is separate from the comparisons in ParseRun, so a change to an option has to be made
// in both places.
std::string RunHelp() {
  return "Usage: korvelin run DRAWING [--config FILE] [--pick] [--sign] [--split]\n"
         "                    [--signs FILE] [--sign-string TEXT] [--events FILE]\n"
         "                    [--output FILE] [--fonts DIR]...\n"
         "\n"
         "Opens DRAWING (a DXF file), finds its frames (block references on the layer\n"
         "ZERVIK_FRAME_LAYER named by their first hyperlink) and, for each frame the\n"
         "configuration knows, does what the switches ask. The result document (root\n"
         "PickResult) goes to standard output or to --output. With --sign the drawing is\n"
         "saved when it is closed; otherwise it is left unchanged.\n"
         "\n"
         "Options:\n"
         "  --config FILE       the pick configuration (root PickConfig); without it the\n"
         "                      component's default PickConfig.xml is used\n"
         "  --pick              read title-bar properties and parts-list rows\n"
         "  --sign              draw the signs of the sign list into the sign boxes\n"
         "  --split             plot every frame to a time-stamped file next to the drawing\n"
         "  --signs FILE        the sign list (root Signs); without it the list is empty\n"
         "  --sign-string TEXT  the signs added for every frame, handed back from each\n"
         "                      OnBeginSign event\n"
         "  --events FILE       write every event to FILE (- for standard error), one line\n"
         "                      each: the event's name, then its arguments, separated by\n"
         "                      tabs; an element argument is written as its XML text\n"
         "  --output FILE       write the result document to FILE instead of standard output\n"
         "  --fonts DIR         look for the fonts of text styles in DIR, after the\n"
         "                      drawing's folder and before the system's fonts; repeatable\n"
         "  --help              show this text\n"
         "\n"
         "On a terminal the number of frames scanned is shown on standard error.\n"
         "\n"
         "Exit status:\n"
         "  0  the run recorded no failure\n"
         "  1  the run recorded a failure; its description is on standard error and the\n"
         "     result document is still written\n"
         "  2  the command line is wrong or a file it names cannot be read or written\n"
         "  3  the run itself failed with an error (closing the drawing without saving)\n";
}

std::string PlotHelp() {
  return "Usage: korvelin plot DRAWING --window X1,Y1,X2,Y2 --output FILE.svg|FILE.dwf\n"
         "                     [--active-layout | --layout NAME]\n"
         "\n"
         "Plots the window with the corners (X1,Y1) and (X2,Y2) of the drawing's model space\n"
         "(or of a layout) to an SVG or DWF file, chosen by the output file's extension. A\n"
         "paper layout plots its own lines and texts and, in each of its viewports, the\n"
         "model space through the viewport's view.\n"
         "\n"
         "Options:\n"
         "  --window X1,Y1,X2,Y2  the window, in the plotted space's units; with --layout it\n"
         "                        may be left out to plot the extents of the layout's space\n"
         "  --output FILE         the file to write (.svg or .dwf)\n"
         "  --active-layout       plot the drawing's active layout instead of model space\n"
         "  --layout NAME         plot the layout NAME (\"Model\" for model space)\n"
         "  --help                show this text\n"
         "\n"
         "Exit status: 0 plotted, 1 the drawing could not be read or plotted, 2 the command\n"
         "line is wrong.\n";
}

}  // namespace korvelin::cli
