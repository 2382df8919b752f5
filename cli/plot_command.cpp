#include "cli/plot_command.h"

#include <exception>

#include "engine/drawing/drawing.h"
#include "engine/host/drawing_plot_source.h"
#include "engine/plot/plot_frontend.h"

namespace korvelin::cli {

int PlotCommand(const PlotOptions& options, std::ostream& errors) {
  try {
    auto drawing = engine::drawing::Drawing::Open(options.drawing);
    const bool paper = options.activeLayout && !drawing->TileMode();
    engine::DrawingPlotSource source(
        *drawing, paper ? engine::drawing::SpaceKind::kPaper : engine::drawing::SpaceKind::kModel);
    engine::plot::LayoutSettings settings;
    // The DWF writer answers to its plotter configuration; an .svg name selects the SVG writer
    // whatever the configuration says.
    settings.configName = std::string(engine::plot::kDwfPlotterConfig);
    settings.windowLowerLeft = {options.x1, options.y1};
    settings.windowUpperRight = {options.x2, options.y2};
    settings.lineweightDisplay = drawing->LineweightDisplay();
    settings.drawingName = drawing->FullName().filename().string();
    settings.insertionUnits = drawing->InsertionUnits();
    const engine::plot::PlotResult result =
        engine::plot::PlotToFile(source, settings, options.outputFile);
    if (!result.written) {
      errors << "korvelin plot: nothing was plotted: " << result.reason << '\n';
      return 1;
    }
    return 0;
  } catch (const std::exception& error) {
    errors << "korvelin plot: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace korvelin::cli
