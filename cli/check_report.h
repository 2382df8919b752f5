// The report of `korvelin check`: per frame each property and cell with its value, the pictures
// written, and the findings; as text for a reader or as one JSON document for a program.
// Pure formatting of what the inspection and the lint found. Single-threaded.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/check_inspection.h"
#include "cli/check_lint.h"

namespace korvelin::cli {

struct CheckReport {
  const Inspection* inspection = nullptr;  // nothing when the drawing could not be opened
  std::string drawing;                     // as given
  std::string configPath;
  std::string openFailure;            // why the drawing could not be opened
  std::vector<std::string> pictures;  // per frame of the inspection: its SVG, "" when none
  std::vector<std::string> pictureFailures;
  std::vector<Finding> findings;
};

void WriteTextReport(const CheckReport& report, std::ostream& out);
void WriteJsonReport(const CheckReport& report, std::ostream& out);

}  // namespace korvelin::cli
