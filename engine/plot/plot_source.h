// What the plot front end needs to know of a drawing: the entities of the plotted space that meet
// a box, the layers' plot properties, the blocks that block references name, and the font of a
// text style, and for a paper space the viewports it shows model space through.
//
// A PlotSource is a read-only view that the host adapter implements over its drawing model (and
// tests over a handful of hand-made entities). It hands out shapes by pointer; they must stay
// valid for the duration of the visit call that hands them out. It resolves nothing itself:
// by-layer and by-block values and layer 0 inside blocks are the front end's business. Used from
// one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry/shapes.h"

namespace korvelin::engine::plot {

// ACI colour numbers with a meaning of their own.
inline constexpr int kColourByBlock = 0;
inline constexpr int kColourByLayer = 256;
// Lineweight values (otherwise hundredths of a millimetre).
inline constexpr int kLineweightByLayer = -1;
inline constexpr int kLineweightByBlock = -2;
inline constexpr int kLineweightDefault = -3;

struct PlotLayer {
  bool frozen = false;
  bool off = false;
  bool plot = true;
  int colour = 7;                // ACI 1..255
  std::int32_t trueColour = -1;  // 0xRRGGBB, -1 when the layer has none
  int lineweight = kLineweightDefault;
};

struct PlotEntity {
  const geometry::Shape* shape = nullptr;  // an InsertShape for block references and dimensions
  std::string_view layer = "0";
  int colour = kColourByLayer;   // ACI: 0 by block, 256 by layer, else 1..255
  std::int32_t trueColour = -1;  // 0xRRGGBB, -1 when absent; wins over `colour`
  int lineweight = kLineweightByLayer;
  // The attributes of a block reference, plotted after the block's contents in the coordinates
  // of the space or block that holds the reference (not through the reference's transform).
  std::vector<PlotEntity> attributes;
};

using EntityVisitor = std::function<void(const PlotEntity&)>;

// A viewport of a paper layout: a rectangle of paper space showing model space through a view.
// A model point m shows at center + (height / viewHeight)·(R(twist)·(m - target) - viewCenter)
// in paper space, R(twist) turning counterclockwise.
struct PlotViewport {
  geometry::Vec2 center;  // of the rectangle, paper space units
  double width = 0.0;
  double height = 0.0;
  geometry::Vec2 viewCenter;  // the view's center, relative to the target, turned by the twist
  geometry::Vec2 target;      // model space
  double viewHeight = 0.0;    // model space units across the rectangle's height
  double twistDegrees = 0.0;
  std::vector<std::string> frozenLayers;  // layers frozen in this viewport only
  // The viewport's border is plotted as a rectangle on the viewport's layer, in its colour.
  std::string layer = "0";
  int colour = kColourByLayer;
  std::int32_t trueColour = -1;
};

class PlotSource {
 public:
  virtual ~PlotSource() = default;

  // Calls `visit` for every entity of the plotted space, in drawing order, whose extents meet
  // `box` (drawing units). Handing out more entities than that is allowed; the front end clips.
  virtual void VisitSpace(const geometry::Box& box, const EntityVisitor& visit) const = 0;

  // Calls `visit` for every entity of block `name`, in block order, after storing the block's
  // base point in `basePoint`. Returns false, visiting nothing, when there is no such block.
  virtual bool VisitBlock(std::string_view name, geometry::Vec3& basePoint,
                          const EntityVisitor& visit) const = 0;

  // The plot properties of layer `name`; a layer without a record plots with the defaults.
  virtual PlotLayer Layer(std::string_view name) const = 0;

  // The viewports the plotted space shows model space through (none for model space), and the
  // model space entities whose extents meet `box` (model space units), in drawing order.
  virtual std::vector<PlotViewport> Viewports() const { return {}; }
  virtual void VisitModelSpace(const geometry::Box& /*box*/, const EntityVisitor& /*visit*/) const {
  }

  // The font name a text of style `styleName` is written with, for a text whose shape carries no
  // face of its own (a shape with a face is written with that face's name).
  virtual std::string FontName(std::string_view /*styleName*/) const { return "Arial"; }
};

}  // namespace korvelin::engine::plot
