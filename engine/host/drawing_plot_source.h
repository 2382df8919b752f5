// The plot tier's view of one space of a drawing: the model space or the active paper space,
// its entities with their layers, colours and lineweights, the blocks they reference and the
// layers' plot properties.
//
// Entities are found through the space's window index when one is given, else by a pass over
// the space; either way they are handed out in drawing order. A raster image whose file name is
// relative is handed out with the file the host reads it from (the drawing's folder first, then
// the current directory) as an absolute name, so that a plot written elsewhere still finds the
// picture. A read-only view: the drawing must outlive it and must not change while a plot runs.
// Single-threaded.
#pragma once

#include <deque>

#include "engine/drawing/drawing.h"
#include "engine/host/space_index.h"
#include "engine/plot/plot_source.h"

namespace korvelin::engine {

class DrawingPlotSource : public plot::PlotSource {
 public:
  // `index` (optional) indexes exactly the entities of `space`.
  DrawingPlotSource(const drawing::Drawing& drawing, drawing::SpaceKind space,
                    const SpaceIndex* index = nullptr);

  void VisitSpace(const geometry::Box& box, const plot::EntityVisitor& visit) const override;
  bool VisitBlock(std::string_view name, geometry::Vec3& basePoint,
                  const plot::EntityVisitor& visit) const override;
  plot::PlotLayer Layer(std::string_view name) const override;

 private:
  plot::PlotEntity ToPlotEntity(const drawing::Entity& entity) const;

  const drawing::Drawing& drawing_;
  drawing::SpaceKind space_;
  const SpaceIndex* index_;
  // Copies of image shapes with their file name resolved; a deque keeps handed-out pointers valid.
  mutable std::deque<geometry::Shape> resolvedImages_;
};

}  // namespace korvelin::engine
