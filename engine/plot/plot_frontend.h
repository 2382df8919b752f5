// The plot front end: one window of a drawing onto one page of a back end, and PlotToFile, which
// picks the back end from the plotter configuration and writes the file.
//
// PlotWindow maps the window 1:1 onto a page whose size in millimetres is the window's size in
// drawing units (drawing units are taken as millimetres), origin at the window's lower-left
// corner. It walks the entities the source hands out for the window, expands block references
// (nested ones, array cells, attributes) with their transforms, leaves out entities on frozen,
// off and non-plotting layers (layer 0 inside a block stands for the reference's layer), resolves
// colour (true colour, by layer, by block; white plots black on the white page) and lineweight,
// flattens curves, fills solids, wide polylines and solid hatches, draws pattern hatches as their
// lines, and clips everything to the window. Text runs are passed whole when their glyph box
// meets the window. Circles, arcs and ellipses wholly inside the window stay curves, points
// become dots, and each primitive is preceded by the layer it resolves to when that changes. It
// is not a renderer of linetypes or plot style tables. One thread.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry/shapes.h"
#include "engine/plot/backend.h"
#include "engine/plot/file_output.h"
#include "engine/plot/plot_source.h"

namespace korvelin::engine::plot {

// The plotter configuration that selects the DWF 6 ePlot writer.
inline constexpr std::string_view kDwfPlotterConfig = "DWF6 ePlot.pc3";

// Chordal tolerance of flattened curves in paper millimetres.
inline constexpr double kPlotTolerance = kCurveTolerance;

// Blocks nested deeper than this are left out (a block that contains itself ends here too).
inline constexpr int kMaxBlockDepth = 64;
// Array cells of one block reference beyond this count are left out.
inline constexpr long long kMaxArrayCells = 100000;
// Entities one plot may visit, block contents included; beyond it the plot fails. Nested array
// references multiply, so depth and cell bounds alone do not bound the work.
inline constexpr long long kMaxPlotEntities = 20000000;

struct PlotOptions {
  // When false every line plots at the thinnest width (0); when true at its resolved lineweight.
  bool lineweightDisplay = false;
  std::string title;       // passed to the back end's page
  std::string sourceName;  // the source drawing's file name, passed to the back end's page
  std::string layoutName;  // the layout plotted, passed to the back end's page
  double millimetresPerUnit = 1.0;
  std::vector<PageProperty> properties;  // passed to the back end's page
  long long maxEntities = kMaxPlotEntities;
};

struct PlotReport {
  long long entities = 0;  // entities visited, block contents included
  // What was left out and why: a missing block, a block nested too deep (or containing itself),
  // array cells beyond the bound, a hatch pattern cut at its cap. One note per block name and
  // kind.
  std::vector<std::string> notes;
};

// Plots the window with corners `corner1` and `corner2` (any two opposite corners, drawing
// units) to `backend`: BeginPage, the primitives, EndPage, and reports what it left out. Throws
// PlotError for an empty or non-finite window and when the plot visits more than
// options.maxEntities entities (EndPage is then not called); exceptions of the back end pass
// through.
PlotReport PlotWindow(const PlotSource& source, const geometry::Vec2& corner1,
                      const geometry::Vec2& corner2, Backend& backend,
                      const PlotOptions& options = {});

struct LayoutSettings {
  std::string configName;  // the layout's plotter configuration
  geometry::Vec2 windowLowerLeft;
  geometry::Vec2 windowUpperRight;
  bool lineweightDisplay = false;
  std::string drawingName;  // the source drawing's file name, recorded in the plot file
  std::string title;        // the page's title; the drawing's name when empty
  std::string layoutName;   // the layout plotted, may be empty
  // The file's properties, each in the category kPlotCategory: (name, value) in order.
  std::vector<std::pair<std::string, std::string>> properties;
  int insertionUnits = 0;                          // $INSUNITS of the drawing
  std::uint64_t maxFileBytes = kMaxPlotFileBytes;  // the plot file stops with PlotError beyond
};

struct PlotResult {
  bool written = false;
  std::string reason;              // why nothing was written
  std::vector<std::string> notes;  // PlotReport::notes of a written plot
};

// Plots the layout's window to `path`: the SVG writer when `path` ends in ".svg" (previews, any
// configuration), else the DWF 6 ePlot writer for the configuration "DWF6 ePlot.pc3" (exact).
// Any other configuration writes nothing and returns written = false with the reason. The file
// is written as the plot runs, to a temporary file renamed into place at the end. Throws
// PlotError when the window is empty, the file cannot be written (with the operating system's
// reason) or would grow beyond layoutSettings.maxFileBytes; nothing is then left at `path`.
PlotResult PlotToFile(const PlotSource& source, const LayoutSettings& layoutSettings,
                      const std::filesystem::path& path);

}  // namespace korvelin::engine::plot
