// `korvelin plot`: plots a window of a drawing's model space (or of its active layout's space)
// to an SVG or DWF file through the plot tier.
//
// Returns the exit status: 0 when the file was written, 1 when the drawing cannot be read or
// the plot fails (the description goes to `errors`). Runs on the calling thread.
#pragma once

#include <ostream>

#include "cli/arguments.h"

namespace korvelin::cli {

int PlotCommand(const PlotOptions& options, std::ostream& errors);

}  // namespace korvelin::cli
