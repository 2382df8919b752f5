// `korvelin check`: what a run would read from each frame of a drawing, and what is wrong with
// the configuration, without changing the drawing.
//
// It lints the configuration, inspects the drawing (check_inspection.h) with the component's own
// steps, lints what the windows meet, writes one picture per frame (check_picture.h) to the
// output folder and the report (check_report.h) to `output`. The drawing is opened by the
// embedded host and closed without saving. Returns 0 when nothing was found, 1 when findings
// were (a drawing that cannot be opened is one), 2 when the pictures cannot be written. Runs on
// the calling thread.
#pragma once

#include <ostream>

#include "cli/check_options.h"

namespace korvelin::cli {

int CheckCommand(const CheckOptions& options, std::ostream& output, std::ostream& errors);

}  // namespace korvelin::cli
