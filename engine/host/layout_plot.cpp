/*
 * Plots one layout by settling, in turn, the space, the window and the page's name, then handing
 * all three to the plot tier. The space decides the plot source and the entity list; that same
 * list gives the extents when the plot type is not a window, and the candidates for the framing
 * block reference. The window has to be known before the frame is searched for, since the frame is
 * judged against it. Nothing is kept between calls.
 */
#include "engine/host/layout_plot.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "core/ascii_case.h"
#include "engine/host/drawing_plot_source.h"
#include "engine/plot/plot_frontend.h"
#include "host/acad_objects.h"
#include "host/host_error.h"

namespace korvelin::engine {

namespace {

// The hyperlink of the block reference the window frames, or empty. `index` (optional) indexes
// exactly `entities`, so that only the entities in the window are looked at.
std::string FramedReference(const drawing::Drawing& drawing,
                            const std::vector<drawing::EntityId>& spaceEntities,
                            const SpaceIndex* index, const geometry::Box& window) {
  const double windowArea = (window.maxX - window.minX) * (window.maxY - window.minY);
  // Slack for the rounding of corners computed from a frame's reference point.
  const double slack = 1e-6 * std::max(window.maxX - window.minX, window.maxY - window.minY);
  // For a window 420 by 297 the slack is 0.00042, so a frame sticking out by 0.0001 still counts
  // as inside.
  const geometry::Box loose{window.minX - slack, window.minY - slack, window.maxX + slack,
                            window.maxY + slack};
  std::vector<drawing::EntityId> inWindow;
  if (index) {
    inWindow = index->Within(loose.minX, loose.minY, loose.maxX, loose.maxY);
    // The index answers in its tree's order. Sorting by id keeps the choice between frames of
    // equal area independent of how the tree was built.
    std::sort(inWindow.begin(), inWindow.end());
  }
  const std::vector<drawing::EntityId>& entities = index ? inWindow : spaceEntities;
  std::string name;
  // Starts as the least area accepted, then rises to that of the best frame so far: in a window of
  // 100 by 50 a reference needs at least 2500.
  double best = 0.5 * windowArea;
  for (drawing::EntityId id : entities) {
    const std::string type = drawing.EntityType(id);
    if (type != "INSERT") continue;
    const geometry::Box box = drawing.Extents(id);
    if (box.Empty() || !loose.Contains(box)) continue;
    const double area = (box.maxX - box.minX) * (box.maxY - box.minY);
    // An equal area passes, so of two equal frames the later one names the page.
    if (area < best) continue;
    const drawing::Entity& entity = drawing.GetEntity(id);
    // A larger reference without a hyperlink leaves best as it is, so it does not shut out a
    // smaller one that has a name.
    if (!entity.hasHyperlink || entity.hyperlink.empty()) continue;
    best = area;
    name = entity.hyperlink;
  }
  return name;
}

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

bool IsModelLayout(const drawing::Drawing& drawing, const drawing::Layout& layout) {
  return layout.blockName.empty() || EqualsNoCase(layout.name, "Model") ||
         EqualsNoCase(layout.blockName, drawing.ModelSpace().blockName);
}

bool PlotLayoutToFile(const drawing::Drawing& drawing, const drawing::Layout& layout,
                      const std::string& plotFile, const SpaceIndex* index,
                      const SpaceIndex* modelIndex) {
  const bool model = IsModelLayout(drawing, layout);
  // When the drawing's paper space has no block name there is nothing to compare with, and every
  // layout but the model's is taken to be on it.
  const bool activePaper =
      !model && (EqualsNoCase(layout.blockName, drawing.PaperSpace().blockName) ||
                 drawing.PaperSpace().blockName.empty());
  std::unique_ptr<DrawingPlotSource> source;
  const std::vector<drawing::EntityId>* entities = nullptr;
  if (model) {
    source = std::make_unique<DrawingPlotSource>(drawing, drawing::SpaceKind::kModel, index);
    entities = &drawing.ModelSpace().entities;
  } else if (activePaper) {
    source =
        std::make_unique<DrawingPlotSource>(drawing, drawing::SpaceKind::kPaper, index, modelIndex);
    entities = &drawing.PaperSpace().entities;
  } else {
    // A paper layout that is not the active one is found by its block. The caller's index does not
    // cover that block, so only modelIndex is passed on, for the viewports.
    const drawing::BlockDef* block = drawing.FindBlock(layout.blockName);
    if (!block) {
      throw host::HostError("layout \"" + layout.name + "\" of " + drawing.FullName().string() +
                            " names the block \"" + layout.blockName + "\", which is missing");
    }
    source = std::make_unique<DrawingPlotSource>(drawing, *block, modelIndex);
    entities = &block->entities;
  }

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
    geometry::Box extents;
    for (drawing::EntityId id : *entities) extents.Extend(drawing.Extents(id));
    // With no extents there is no area to plot: the result is false before the plot tier is
    // called.
    if (extents.Empty()) return false;
    settings.windowLowerLeft = {extents.minX, extents.minY};
    settings.windowUpperRight = {extents.maxX, extents.maxY};
  }
  // Extending by both corners puts them in order, whichever way round the layout stores them.
  geometry::Box window;
  window.Extend(settings.windowLowerLeft);
  window.Extend(settings.windowUpperRight);
  // Without an index for this space, all its entities are looked through instead.
  const std::string frame =
      FramedReference(drawing, *entities, model || activePaper ? index : nullptr, window);
  settings.title = frame.empty() ? layout.name : frame;
  settings.layoutName = layout.name;
  settings.properties = {{plot::kPropertySourceDrawing, settings.drawingName},
                         {plot::kPropertyFrame, frame},
                         {plot::kPropertyLayout, layout.name},
                         {plot::kPropertyPlotTime, UtcNow()},
                         {plot::kPropertyPlottingProgram, kPlottingProgram}};
  // Drops the frame property, the second in the list above; the offset must follow if that order
  // changes.
  if (frame.empty()) settings.properties.erase(settings.properties.begin() + 1);
  return plot::PlotToFile(*source, settings, plotFile).written;
}

}  // namespace korvelin::engine
