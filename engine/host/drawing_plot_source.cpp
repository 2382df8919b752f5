/*
 * Feeds the plotter from an open drawing: picks the entities of a space that touch a box, turns
 * each into a plot entity and hands it to a visitor, and supplies blocks, layers and viewports on
 * request. Both space visits go through one box filter, which asks a window index when there is
 * one and measures every entity otherwise. Viewports pair the drawing's entities with their raw
 * DXF records, matched by handle. The indexes and the layout block are held by pointer, so they
 * must outlive the source.
 */
#include "engine/host/drawing_plot_source.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "engine/host/image_file.h"

namespace korvelin::engine {

// `index` has to cover the space named by `space`, because Visit takes its ids from the index and
// then ignores the entity list. Either index may be null, at the cost of measuring each entity.
DrawingPlotSource::DrawingPlotSource(const drawing::Drawing& drawing, drawing::SpaceKind space,
                                     const SpaceIndex* index, const SpaceIndex* modelIndex)
    : drawing_(drawing), space_(space), index_(index), modelIndex_(modelIndex) {}

// The space is set to paper so that Viewports() does not return early, while `layoutBlock_`
// overrides it as the source of entities. With a null index, VisitSpace measures the block's
// entities one by one.
DrawingPlotSource::DrawingPlotSource(const drawing::Drawing& drawing,
                                     const drawing::BlockDef& layoutBlock,
                                     const SpaceIndex* modelIndex)
    : drawing_(drawing),
      space_(drawing::SpaceKind::kPaper),
      layoutBlock_(&layoutBlock),
      index_(nullptr),
      modelIndex_(modelIndex) {}

const std::vector<drawing::EntityId>& DrawingPlotSource::SpaceEntities() const {
  if (layoutBlock_) return layoutBlock_->entities;
  return space_ == drawing::SpaceKind::kModel ? drawing_.ModelSpace().entities
                                              : drawing_.PaperSpace().entities;
}

// The ids are gathered completely before the first `visit`, so a visitor never runs in the middle
// of the index query.
void DrawingPlotSource::Visit(const drawing::Drawing& drawing,
                              const std::vector<drawing::EntityId>& entities,
                              const SpaceIndex* index, const geometry::Box& box,
                              const std::function<void(drawing::EntityId)>& visit) {
  std::vector<drawing::EntityId> ids;
  if (index) {
    ids = index->Intersecting(box.minX, box.minY, box.maxX, box.maxY);
    // Ascending id is drawing order. The sort restores it for the index's results, so that
    // overlapping entities reach the plotter in that order.
    std::sort(ids.begin(), ids.end());
  } else {
    for (drawing::EntityId id : entities) {
      if (drawing.Extents(id).Intersects(box)) ids.push_back(id);
    }
  }
  for (drawing::EntityId id : ids) visit(id);
}

// `shape` normally points at the entity's own shape, so the result is valid only as long as that
// entity. Attributes are converted by the same function, recursively.
plot::PlotEntity DrawingPlotSource::ToPlotEntity(const drawing::Entity& entity) const {
  plot::PlotEntity out;
  out.shape = &entity.shape;
  if (const auto* image = std::get_if<geometry::ImageShape>(&entity.shape);
      image && !image->path.empty() && std::filesystem::path(image->path).is_relative()) {
    // Relative picture paths are looked up with the drawing's folder. When nothing is found the
    // shape keeps its path as stored.
    const std::optional<std::filesystem::path> file =
        FindImageFile(image->path, drawing_.FullName().parent_path());
    if (file) {
      geometry::ImageShape resolved = *image;
      std::error_code ignored;
      const std::filesystem::path absolute = std::filesystem::absolute(*file, ignored);
      // `absolute` yields an empty path on error, and then the found path is used as it is.
      // Normalising is purely textual: /plans/a/../logo.png becomes /plans/logo.png.
      resolved.path = (absolute.empty() ? *file : absolute).lexically_normal().string();
      // The plot entity carries only a pointer, so the resolved copy is stored in the source; a
      // local would be gone on return.
      out.shape = &resolvedImages_.emplace_back(std::move(resolved));
    }
  }
  out.layer = entity.layer;
  out.colour = entity.colour;
  out.trueColour = entity.trueColour;
  out.lineweight = entity.lineweight;
  for (drawing::EntityId id : entity.attributes) {
    out.attributes.push_back(ToPlotEntity(drawing_.GetEntity(id)));
  }
  return out;
}

void DrawingPlotSource::VisitSpace(const geometry::Box& box,
                                   const plot::EntityVisitor& visit) const {
  Visit(drawing_, SpaceEntities(), index_, box,
        [&](drawing::EntityId id) { visit(ToPlotEntity(drawing_.GetEntity(id))); });
}

void DrawingPlotSource::VisitModelSpace(const geometry::Box& box,
                                        const plot::EntityVisitor& visit) const {
  Visit(drawing_, drawing_.ModelSpace().entities, modelIndex_, box,
        [&](drawing::EntityId id) { visit(ToPlotEntity(drawing_.GetEntity(id))); });
}

std::vector<plot::PlotViewport> DrawingPlotSource::Viewports() const {
  std::vector<plot::PlotViewport> viewports;
  if (space_ == drawing::SpaceKind::kModel) return viewports;
  std::vector<const drawing::Entity*> entities;
  for (drawing::EntityId id : SpaceEntities()) {
    if (drawing_.EntityType(id) == "VIEWPORT") entities.push_back(&drawing_.GetEntity(id));
  }
  // Leaving here spares a space without viewports the pass over all records below.
  if (entities.empty()) return viewports;
  // The VIEWPORT records by handle, from one pass over the file's entities and blocks.
  std::map<std::uint64_t, const dxf::Record*> records;
  const auto note = [&](const dxf::Record& r) {
    // `emplace` keeps the first record when a handle repeats. Handle 0 means no handle and would
    // match unrelated entities.
    if (r.type == "VIEWPORT" && r.handle != 0) records.emplace(r.handle, &r);
  };
  for (const dxf::Record& r : drawing_.Structure().Entities()) note(r);
  // The viewports of a layout given as a block can have their records in that block's definition,
  // outside the entities section.
  for (const dxf::Block& block : drawing_.Structure().Blocks()) {
    for (const dxf::Record& r : block.entities) note(r);
  }
  for (const drawing::Entity* entity : entities) {
    const auto found = records.find(entity->handle);
    if (found == records.end()) continue;  // added in this session: there are none
    if (auto viewport = ReadViewport(*found->second, *entity)) {
      viewports.push_back(std::move(*viewport));
    }
  }
  return viewports;
}

// The VIEWPORT values of R2000 and later (R12 keeps them in extended data, which is not read: an
// R12 paper space plots without its viewports' contents).
std::optional<plot::PlotViewport> DrawingPlotSource::ReadViewport(
    const dxf::Record& record, const drawing::Entity& entity) const {
  const dxf::DxfFile& file = drawing_.File();
  plot::PlotViewport viewport;
  int id = 0;
  viewport.layer = entity.layer;
  viewport.colour = entity.colour;
  viewport.trueColour = entity.trueColour;
  // A record without group 68 counts as switched on, just as one without group 69 keeps id 0 and
  // is not taken for the paper's own viewport.
  int status = 1;
  viewport.viewHeight = 0.0;
  const std::size_t end = std::min<std::size_t>(record.tags.end, record.xdataBegin);
  for (std::size_t i = record.tags.begin; i < end; ++i) {
    switch (file.Code(i)) {
      case 10:
        viewport.center.x = file.Double(i);
        break;
      case 20:
        viewport.center.y = file.Double(i);
        break;
      case 40:
        viewport.width = file.Double(i);
        break;
      case 41:
        viewport.height = file.Double(i);
        break;
      case 12:
        viewport.viewCenter.x = file.Double(i);
        break;
      case 22:
        viewport.viewCenter.y = file.Double(i);
        break;
      case 17:
        viewport.target.x = file.Double(i);
        break;
      case 27:
        viewport.target.y = file.Double(i);
        break;
      case 45:
        viewport.viewHeight = file.Double(i);
        break;
      case 51:
        viewport.twistDegrees = file.Double(i);
        break;
      case 68:
        status = static_cast<int>(file.Integer(i));
        break;
      case 69:
        id = static_cast<int>(file.Integer(i));
        break;
      case 331: {  // a layer frozen in this viewport, by handle
        const std::uint64_t layerHandle = file.Handle(i);
        // Layers are matched by handle but passed on by name; a handle that matches no layer adds
        // nothing. Group 331 may repeat, each adding its layer, whereas for the other groups the
        // last value wins.
        for (const drawing::Layer& layer : drawing_.Layers()) {
          if (layer.handle == layerHandle) viewport.frozenLayers.push_back(layer.name);
        }
        break;
      }
      default:
        break;
    }
  }
  // Id 1 is the layout's own viewport onto its paper; status 0 is a viewport switched off.
  if (id == 1 || status == 0) return std::nullopt;
  return viewport;
}

bool DrawingPlotSource::VisitBlock(std::string_view name, geometry::Vec3& basePoint,
                                   const plot::EntityVisitor& visit) const {
  const drawing::BlockDef* block = drawing_.FindBlock(name);
  if (!block) return false;
  // Set before the first visit, so the visitor can already place entities relative to it. For an
  // unknown block it is left untouched.
  basePoint = block->basePoint;
  for (drawing::EntityId id : block->entities) visit(ToPlotEntity(drawing_.GetEntity(id)));
  return true;
}

plot::PlotLayer DrawingPlotSource::Layer(std::string_view name) const {
  const drawing::Layer layer = drawing_.LayerOrDefault(name);
  plot::PlotLayer out;
  out.frozen = layer.frozen;
  out.off = layer.off;
  out.plot = layer.plot;
  out.colour = layer.colour;
  out.trueColour = layer.trueColour;
  out.lineweight = layer.lineweight;
  return out;
}

}  // namespace korvelin::engine
