// The lint of `korvelin check`: faults of a pick configuration, alone and against one drawing.
//
// LintConfiguration reads the configuration file itself (with its line numbers) and finds what
// the component would silently read otherwise than meant: misspelt element and attribute names,
// numbers that do not parse, windows whose edges are swapped, boxes that overlap, templates
// whose blocks never end, comments that the component would read as a property or column, names
// that nothing uses or that name nothing. LintInspection judges an inspection of a drawing:
// windows that cut through texts or lie outside their frame, frames the configuration does not
// know, and the failures a run would meet. Neither changes anything. Single-threaded.
#pragma once

#include <string>
#include <vector>

#include "cli/check_inspection.h"

namespace korvelin::cli {

struct Finding {
  std::string kind;       // a short fixed tag: "misspelt-attribute", "cuts-text", ...
  std::string element;    // the configuration element at fault: TitleBar "TB" / Prop "No"
  std::string attribute;  // the attribute at fault, empty when the element as a whole is
  int line = 0;           // its line in the configuration file, 0 when not from the file
  std::string frame;      // the drawing frame the finding was made on, empty for the file alone
  std::string message;
};

// The findings on the configuration file at `configPath`. A file that cannot be read or parsed
// is one finding.
std::vector<Finding> LintConfiguration(const std::string& configPath);

// The findings on the drawing: what the windows of `inspection` meet. `configPath` supplies the
// line numbers of the elements named.
std::vector<Finding> LintInspection(const Inspection& inspection, const std::string& configPath);

}  // namespace korvelin::cli
