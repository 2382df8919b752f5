#include "engine/host/layout_plot.h"

#include "engine/host/drawing_plot_source.h"
#include "engine/plot/plot_frontend.h"
#include "host/acad_objects.h"

namespace korvelin::engine {

bool PlotLayoutToFile(const drawing::Drawing& drawing, const drawing::Layout& layout,
                      const std::string& plotFile, const SpaceIndex* index) {
  const bool model = layout.blockName.empty() || layout.name == "Model" ||
                     layout.blockName == drawing.ModelSpace().blockName;
  const drawing::SpaceKind space = model ? drawing::SpaceKind::kModel : drawing::SpaceKind::kPaper;
  DrawingPlotSource source(drawing, space, index);

  plot::LayoutSettings settings;
  settings.configName = layout.plot.plotterConfig;
  settings.lineweightDisplay = drawing.LineweightDisplay();
  settings.drawingName = drawing.FullName().filename().string();
  settings.insertionUnits = drawing.InsertionUnits();
  if (layout.plot.plotType == host::kPlotWindow) {
    settings.windowLowerLeft = layout.plot.windowLowerLeft;
    settings.windowUpperRight = layout.plot.windowUpperRight;
  } else {
    // Every other plot type plots what the space holds.
    const drawing::Space& entities = model ? drawing.ModelSpace() : drawing.PaperSpace();
    geometry::Box extents;
    for (drawing::EntityId id : entities.entities) extents.Extend(drawing.Extents(id));
    if (extents.Empty()) return false;
    settings.windowLowerLeft = {extents.minX, extents.minY};
    settings.windowUpperRight = {extents.maxX, extents.maxY};
  }
  return plot::PlotToFile(source, settings, plotFile).written;
}

}  // namespace korvelin::engine
