// Plotting one layout of a drawing to a file with the layout's plot settings (plotter
// configuration, plot type, window), through the plot tier.
//
// The layout plots its own space: model space for the model layout, the layout's paper space
// otherwise, with each of its viewports showing model space through its view. The plot type
// decides the area: the layout's plot window for a window plot, the extents of the layout's
// space for every other type. `index` (optional) is the window index of the layout's space when
// that is model space or the active paper space, `modelIndex` (optional) that of model space.
//
// The page is titled with the hyperlink of the block reference that the window frames (the
// largest one with a hyperlink lying in the window and covering at least half of it), else with
// the layout's name; the file carries the source drawing, that name, the plot time and the
// plotting program as properties. Returns whether a file was written: false, with nothing
// written, for a plotter configuration the plot tier does not know. Throws for a failure while
// plotting. Single-threaded.
#pragma once

#include <string>

#include "engine/drawing/drawing.h"
#include "engine/host/space_index.h"

namespace korvelin::engine {

// The name the plot files give as the program that plotted them.
inline constexpr const char* kPlottingProgram = "Korvelin";

// Whether `layout` shows the model space: the layout "Model", one on the model space's block, or
// one whose block is unknown.
bool IsModelLayout(const drawing::Drawing& drawing, const drawing::Layout& layout);

bool PlotLayoutToFile(const drawing::Drawing& drawing, const drawing::Layout& layout,
                      const std::string& plotFile, const SpaceIndex* index = nullptr,
                      const SpaceIndex* modelIndex = nullptr);

}  // namespace korvelin::engine
