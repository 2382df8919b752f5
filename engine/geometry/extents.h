// Axis-parallel extents of shapes in drawing coordinates.
//
// Curves are bounded exactly where a closed form exists: arcs by their quadrant points, ellipses
// and elliptical arcs by their parametric extremes, polyline arc segments likewise, wide
// polylines by their half-width offsets. Splines are evaluated (de Boor with weights, or the
// interpolating curve through fit points) to within 1e-6 of their size. Texts and MTEXT are the
// ink of their glyphs as text_metrics.h lays them out with their faces. An InsertShape gives an
// empty box: expanding it needs the drawing's blocks, which the drawing tier has. Pure functions:
// any thread.
#pragma once

#include "engine/geometry/shapes.h"
#include "engine/geometry/transform.h"

namespace korvelin::engine::geometry {

// The extents of `shape`; an empty box for std::monostate, InsertShape and shapes with no
// points (a polyline without vertices, a hatch without paths).
Box ExtentsOf(const Shape& shape);

// The extents of `shape` after `xf` (the shape is transformed first, so arcs stay exact).
Box ExtentsOf(const Shape& shape, const Affine2D& xf);

// Exact extents of the counterclockwise arc from startDegrees to endDegrees (a sweep of 360 or
// more, or equal angles after normalising with endDegrees > startDegrees, is the full circle).
Box ArcExtents(const Vec2& center, double radius, double startDegrees, double endDegrees);

// Exact extents of an ellipse or elliptical arc (parameters in radians, counterclockwise).
Box EllipseExtents(const EllipseShape& ellipse);

// Exact extents of the polyline segment from `from` to `to` with the given bulge.
Box BulgeSegmentExtents(const Vec2& from, const Vec2& to, double bulge);

// Extents of one hatch boundary path (lines, arcs, ellipses, splines, bulged vertices).
Box ExtentsOf(const HatchPath& path);

}  // namespace korvelin::engine::geometry
