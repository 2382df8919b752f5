// Plotting one layout of a drawing to a file with the layout's plot settings (plotter
// configuration, plot type, window), through the plot tier.
//
// The plot type decides the area: the layout's plot window for a window plot, the extents of
// the layout's space for every other type. `index` (optional) is the window index of that space.
// Returns whether a file was written: false, with nothing written, for a plotter configuration
// the plot tier does not know. Throws for a failure while plotting. Single-threaded.
#pragma once

#include <string>

#include "engine/drawing/drawing.h"
#include "engine/host/space_index.h"

namespace korvelin::engine {

bool PlotLayoutToFile(const drawing::Drawing& drawing, const drawing::Layout& layout,
                      const std::string& plotFile, const SpaceIndex* index = nullptr);

}  // namespace korvelin::engine
