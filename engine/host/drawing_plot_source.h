// The plot tier's view of one space of a drawing: the model space or a paper space, its entities
// with their layers, colours and lineweights, the blocks they reference, the layers' plot
// properties and, for a paper space, its viewports onto model space.
//
// Entities are found through the space's window index when one is given, else by a pass over
// the space; either way they are handed out in drawing order. A raster image whose file name is
// relative is handed out with the file the host reads it from (the drawing's folder first, then
// the current directory) as an absolute name, so that a plot written elsewhere still finds the
// picture. The viewports of a paper space are its VIEWPORT entities other than the layout's own
// (id 1) and those switched off, each with its view and the layers frozen in it. A read-only
// view: the drawing must outlive it and must not change while a plot runs. Single-threaded.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "engine/drawing/drawing.h"
#include "engine/host/space_index.h"
#include "engine/plot/plot_source.h"

namespace korvelin::engine {

class DrawingPlotSource : public plot::PlotSource {
 public:
  // `index` (optional) indexes exactly the entities of `space`; `modelIndex` (optional) those of
  // model space, which a paper space's viewports show.
  DrawingPlotSource(const drawing::Drawing& drawing, drawing::SpaceKind space,
                    const SpaceIndex* index = nullptr, const SpaceIndex* modelIndex = nullptr);
  // The space of a paper layout that is not the active one: the entities of its block.
  DrawingPlotSource(const drawing::Drawing& drawing, const drawing::BlockDef& layoutBlock,
                    const SpaceIndex* modelIndex = nullptr);

  void VisitSpace(const geometry::Box& box, const plot::EntityVisitor& visit) const override;
  bool VisitBlock(std::string_view name, geometry::Vec3& basePoint,
                  const plot::EntityVisitor& visit) const override;
  plot::PlotLayer Layer(std::string_view name) const override;
  std::vector<plot::PlotViewport> Viewports() const override;
  void VisitModelSpace(const geometry::Box& box, const plot::EntityVisitor& visit) const override;

 private:
  plot::PlotEntity ToPlotEntity(const drawing::Entity& entity) const;
  const std::vector<drawing::EntityId>& SpaceEntities() const;
  static void Visit(const drawing::Drawing& drawing, const std::vector<drawing::EntityId>& entities,
                    const SpaceIndex* index, const geometry::Box& box,
                    const std::function<void(drawing::EntityId)>& visit);
  std::optional<plot::PlotViewport> ReadViewport(const dxf::Record& record,
                                                 const drawing::Entity& entity) const;

  const drawing::Drawing& drawing_;
  drawing::SpaceKind space_;
  const drawing::BlockDef* layoutBlock_ = nullptr;
  const SpaceIndex* index_;
  const SpaceIndex* modelIndex_;
  // Copies of image shapes with their file name resolved; a deque keeps handed-out pointers valid.
  mutable std::deque<geometry::Shape> resolvedImages_;
};

}  // namespace korvelin::engine
