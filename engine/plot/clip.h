// Clipping of polylines and polygon rings to an axis-parallel box.
//
// Polylines are cut segment by segment (Liang-Barsky) and the inside pieces joined back into
// runs; rings are clipped with Sutherland-Hodgman, which keeps the even-odd area inside the box
// because the box is convex. Points on the box's edge count as inside. Not a general polygon
// clipper: the clip region is always a box. Pure functions: any thread.
#pragma once

#include <span>
#include <vector>

#include "engine/geometry/shapes.h"

namespace korvelin::engine::plot {

// The runs of `points` (an open polyline) that lie inside `box`, each with at least two points;
// a zero-length polyline inside the box gives one run of two equal points. Empty when nothing is
// inside.
std::vector<std::vector<geometry::Vec2>> ClipPolyline(std::span<const geometry::Vec2> points,
                                                      const geometry::Box& box);

// The part of the closed ring inside `box`; empty when fewer than three points remain.
std::vector<geometry::Vec2> ClipRing(std::span<const geometry::Vec2> ring,
                                     const geometry::Box& box);

}  // namespace korvelin::engine::plot
