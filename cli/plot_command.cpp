#include "cli/plot_command.h"

#include <exception>

#include "core/ascii_case.h"
#include "engine/drawing/drawing.h"
#include "engine/host/layout_plot.h"
#include "engine/plot/plot_frontend.h"
#include "host/acad_objects.h"

namespace korvelin::cli {

namespace {

// Any plot type but a window plots the extents of the layout's space.
constexpr int kPlotExtents = 1;

// The layout to plot, or nullptr after writing why there is none to `errors`. A drawing without
// layout objects (R12) has its model space as the layout "Model".
const engine::drawing::Layout* ChooseLayout(const engine::drawing::Drawing& drawing,
                                            const PlotOptions& options,
                                            engine::drawing::Layout& standIn,
                                            std::ostream& errors) {
  const std::string name = !options.layout.empty() ? options.layout : "Model";
  if (options.activeLayout && drawing.ActiveLayout()) return drawing.ActiveLayout();
  if (const engine::drawing::Layout* found = drawing.FindLayout(name)) return found;
  if (drawing.Layouts().empty() && EqualsNoCase(name, "Model")) {
    standIn.name = "Model";
    return &standIn;
  }
  if (options.activeLayout) {
    standIn.name = drawing.TileMode() ? "Model" : "Layout1";
    if (!drawing.TileMode()) standIn.blockName = drawing.PaperSpace().blockName;
    return &standIn;
  }
  errors << "korvelin plot: " << drawing.FullName().string() << " has no layout \"" << name
         << "\"; its layouts are:";
  for (const engine::drawing::Layout& layout : drawing.Layouts()) {
    errors << " \"" << layout.name << "\"";
  }
  errors << '\n';
  return nullptr;
}

}  // namespace

int PlotCommand(const PlotOptions& options, std::ostream& errors) {
  try {
    auto drawing = engine::drawing::Drawing::Open(options.drawing);
    engine::drawing::Layout standIn;
    const engine::drawing::Layout* chosen = ChooseLayout(*drawing, options, standIn, errors);
    if (!chosen) return 1;
    engine::drawing::Layout layout = *chosen;
    // The DWF writer answers to its plotter configuration; an .svg name selects the SVG writer
    // whatever the configuration says.
    layout.plot.plotterConfig = std::string(engine::plot::kDwfPlotterConfig);
    layout.plot.plotType = options.haveWindow ? host::kPlotWindow : kPlotExtents;
    layout.plot.windowLowerLeft = {options.x1, options.y1};
    layout.plot.windowUpperRight = {options.x2, options.y2};
    if (!engine::PlotLayoutToFile(*drawing, layout, options.outputFile)) {
      errors << "korvelin plot: nothing was plotted: the layout \"" << layout.name << "\" of "
             << drawing->FullName().string() << " has nothing in it\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& error) {
    errors << "korvelin plot: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace korvelin::cli
