#include "engine/host/drawing_plot_source.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/host/image_file.h"

namespace korvelin::engine {

DrawingPlotSource::DrawingPlotSource(const drawing::Drawing& drawing, drawing::SpaceKind space,
                                     const SpaceIndex* index)
    : drawing_(drawing), space_(space), index_(index) {}

plot::PlotEntity DrawingPlotSource::ToPlotEntity(const drawing::Entity& entity) const {
  plot::PlotEntity out;
  out.shape = &entity.shape;
  if (const auto* image = std::get_if<geometry::ImageShape>(&entity.shape);
      image && !image->path.empty() && std::filesystem::path(image->path).is_relative()) {
    const std::optional<std::filesystem::path> file =
        FindImageFile(image->path, drawing_.FullName().parent_path());
    if (file) {
      geometry::ImageShape resolved = *image;
      std::error_code ignored;
      const std::filesystem::path absolute = std::filesystem::absolute(*file, ignored);
      resolved.path = (absolute.empty() ? *file : absolute).lexically_normal().string();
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
  std::vector<drawing::EntityId> ids;
  if (index_) {
    ids = index_->Intersecting(box.minX, box.minY, box.maxX, box.maxY);
    std::sort(ids.begin(), ids.end());
  } else {
    const drawing::Space& space =
        space_ == drawing::SpaceKind::kModel ? drawing_.ModelSpace() : drawing_.PaperSpace();
    for (drawing::EntityId id : space.entities) {
      if (drawing_.Extents(id).Intersects(box)) ids.push_back(id);
    }
  }
  for (drawing::EntityId id : ids) visit(ToPlotEntity(drawing_.GetEntity(id)));
}

bool DrawingPlotSource::VisitBlock(std::string_view name, geometry::Vec3& basePoint,
                                   const plot::EntityVisitor& visit) const {
  const drawing::BlockDef* block = drawing_.FindBlock(name);
  if (!block) return false;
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
