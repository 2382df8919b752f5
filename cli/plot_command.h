// `korvelin plot`: plots a window of a drawing's model space, of its active layout or of a
// layout named on the command line, to an SVG or DWF file through the embedded host's layout
// plot (a paper layout with its viewports).
//
// Returns the exit status: 0 when the file was written, 1 when the drawing cannot be read, has
// no such layout, or the plot fails (the description goes to `errors`). Runs on the calling
// thread.
#pragma once

#include <ostream>

#include "cli/arguments.h"

namespace korvelin::cli {

int PlotCommand(const PlotOptions& options, std::ostream& errors);

}  // namespace korvelin::cli
