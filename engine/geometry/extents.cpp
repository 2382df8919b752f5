/*
 * Measures shapes by growing an initially empty box, so a shape that contributes no points comes
 * out empty. A visitor picks the method for each kind: straight pieces add their corners, while
 * circular and elliptical arcs share one routine that takes two axis vectors, a circle being the
 * case of equal axes. Splines are tessellated finely and texts are laid out first, and the
 * resulting points are boxed. Hatch paths and polylines share the vertex walk, which settles the
 * width of a segment before measuring it.
 */
#include "engine/geometry/extents.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/geometry/curve_math.h"
#include "engine/geometry/tessellate.h"
#include "engine/geometry/text_metrics.h"

namespace korvelin::engine::geometry {

using namespace detail;

namespace {

// Adds the band of an arc segment of width up to `width`: its outer arc and its inner ends.
void ExtendByArcBand(Box& box, const BulgeArc& arc, double width) {
  // Half the width lies on either side of the centre line.
  const double half = 0.5 * width;
  ExtendByEllipseArc(box, arc.center, Vec2{arc.radius + half, 0.0}, Vec2{0.0, arc.radius + half},
                     arc.startAngle, arc.sweep);
  // The inner edge can set an extreme only in a direction the whole arc faces away from, and then
  // at one of its two ends, so the ends suffice. A band wider than the arc's diameter is clamped
  // at the centre: radius 1 and width 3 give 0, not -0.5.
  const double inner = std::max(0.0, arc.radius - half);
  box.Extend(arc.center + FromAngle(arc.startAngle) * inner);
  box.Extend(arc.center + FromAngle(arc.startAngle + arc.sweep) * inner);
}

void ExtendBySegment(Box& box, const Vec2& from, const Vec2& to, double bulge, double startWidth,
                     double endWidth) {
  BulgeArc arc;
  if (ArcOfBulge(from, to, bulge, arc)) {
    // A tapered arc is measured at its wider end throughout, so its box may exceed the ink but
    // does not cut it.
    const double width = std::max(startWidth, endWidth);
    if (width > 0.0) {
      ExtendByArcBand(box, arc, width);
    } else {
      ExtendByEllipseArc(box, arc.center, Vec2{arc.radius, 0.0}, Vec2{0.0, arc.radius},
                         arc.startAngle, arc.sweep);
    }
    return;
  }
  const Vec2 dir = to - from;
  const double length = Length(dir);
  // The length test also guards the division below; a zero-length segment counts as its points,
  // whatever its width. From (0,0) to (10,0) with widths 2 and 4 the corners are (0,±1) and
  // (10,±2).
  if (length > 0.0 && (startWidth > 0.0 || endWidth > 0.0)) {
    const Vec2 n = Perp(dir) * (1.0 / length);
    box.Extend(from + n * (0.5 * startWidth));
    box.Extend(from - n * (0.5 * startWidth));
    box.Extend(to + n * (0.5 * endWidth));
    box.Extend(to - n * (0.5 * endWidth));
  } else {
    box.Extend(from);
    box.Extend(to);
  }
}

void ExtendByVertices(Box& box, const std::vector<PolylineVertex>& vertices, bool closed,
                      double constantWidth) {
  const std::size_t n = vertices.size();
  if (n == 1) box.Extend(vertices[0].point);
  // A closed run adds the segment from the last vertex back to the first: four vertices give i = 0
  // to 3, an open run stops at 2. The n > 1 test keeps a single vertex from forming a segment with
  // itself.
  for (std::size_t i = 0; i + 1 < n || (closed && n > 1 && i < n); ++i) {
    const PolylineVertex& vx = vertices[i];
    double sw = vx.startWidth;
    double ew = vx.endWidth;
    // The constant width applies only when both vertex widths are zero, so a taper from 0 to 2
    // keeps its pointed start.
    if (sw == 0.0 && ew == 0.0) sw = ew = constantWidth;
    ExtendBySegment(box, vx.point, vertices[(i + 1) % n].point, vx.bulge, sw, ew);
  }
}

Box SplineExtents(const SplineShape& spline) {
  // Tessellate at a tolerance relative to the spline's size: the chords lie within it.
  Box hull;
  // The points serve only to find the size; a control point may lie well off the curve, so this
  // box is not the result.
  for (const Vec3& p : spline.controlPoints) hull.Extend(p);
  for (const Vec3& p : spline.fitPoints) hull.Extend(p);
  if (hull.Empty()) return hull;
  const double size = std::max(hull.maxX - hull.minX, hull.maxY - hull.minY);
  // A size of 200 gives a tolerance of 0.0002. When the points coincide in x and y there is
  // nothing to refine, and any positive tolerance will do.
  const double tolerance = size > 0.0 ? size * 1e-6 : 1.0;
  Box box;
  for (const Vec2& p : TessellateSpline(spline, tolerance)) box.Extend(p);
  return box;
}

Box TextExtentsOf(const std::vector<TextLine>& lines) {
  Box box;
  for (const TextLine& line : lines) {
    for (const Vec2& p : TextLineCorners(line)) box.Extend(p);
  }
  return box;
}

Box ImageExtents(const ImageShape& image) {
  Box box;
  const Vec2 origin = XY(image.insert);
  const Vec2 u = XY(image.u) * image.pixelsU;
  const Vec2 v = XY(image.v) * image.pixelsV;
  // Both pixel vectors may be turned or skewed, so any of the four corners can be the extreme one.
  box.Extend(origin);
  box.Extend(origin + u);
  box.Extend(origin + v);
  box.Extend(origin + u + v);
  return box;
}

}  // namespace

// From 350 to 10 degrees the difference of -340 becomes a sweep of 20, which crosses 0 degrees, so
// maxX is center.x + radius.
Box ArcExtents(const Vec2& center, double radius, double startDegrees, double endDegrees) {
  Box box;
  const double start = Radians(startDegrees);
  ExtendByEllipseArc(box, center, Vec2{radius, 0.0}, Vec2{0.0, radius}, start,
                     SweepRadians(start, Radians(endDegrees)));
  return box;
}

Box EllipseExtents(const EllipseShape& ellipse) {
  Box box;
  const Vec2 major = XY(ellipse.majorAxis);
  // The parameters are already radians and go in unconverted, unlike the angles of arcs and hatch
  // edges.
  ExtendByEllipseArc(box, XY(ellipse.center), major, MinorAxis(major, ellipse.ratio),
                     ellipse.startParam, SweepRadians(ellipse.startParam, ellipse.endParam));
  return box;
}

Box BulgeSegmentExtents(const Vec2& from, const Vec2& to, double bulge) {
  Box box;
  ExtendBySegment(box, from, to, bulge, 0.0, 0.0);
  return box;
}

Box ExtentsOf(const HatchPath& path) {
  Box box;
  ExtendByVertices(box, path.vertices, path.closed, 0.0);
  for (const HatchEdge& edge : path.edges) {
    switch (edge.kind) {
      case HatchEdge::Kind::kLine:
        box.Extend(edge.start);
        box.Extend(edge.end);
        break;
      case HatchEdge::Kind::kArc:
      case HatchEdge::Kind::kEllipse: {
        // A clockwise edge is mirrored into the same arc's counterclockwise range: 30 to 120 in
        // the file becomes 240 to 330. Direction does not matter for a box, so nothing is reversed
        // afterwards.
        const double start = edge.counterclockwise ? edge.startAngle : 360.0 - edge.endAngle;
        const double end = edge.counterclockwise ? edge.endAngle : 360.0 - edge.startAngle;
        const bool arc = edge.kind == HatchEdge::Kind::kArc;
        const Vec2 major = arc ? Vec2{edge.radius, 0.0} : edge.majorAxis;
        const double ratio = arc ? 1.0 : edge.ratio;
        ExtendByEllipseArc(box, edge.center, major, MinorAxis(major, ratio), Radians(start),
                           SweepRadians(Radians(start), Radians(end)));
        break;
      }
      case HatchEdge::Kind::kSpline:
        box.Extend(SplineExtents(edge.spline));
        break;
    }
  }
  return box;
}

Box ExtentsOf(const Shape& shape) {
  return std::visit(
      [](const auto& s) -> Box {
        using T = std::decay_t<decltype(s)>;
        Box box;
        if constexpr (std::is_same_v<T, PointShape>) {
          box.Extend(s.position);
        } else if constexpr (std::is_same_v<T, LineShape>) {
          box.Extend(s.start);
          box.Extend(s.end);
        } else if constexpr (std::is_same_v<T, CircleShape>) {
          box.Extend(s.center.x - s.radius, s.center.y - s.radius);
          box.Extend(s.center.x + s.radius, s.center.y + s.radius);
        } else if constexpr (std::is_same_v<T, ArcShape>) {
          box = ArcExtents(XY(s.center), s.radius, s.startAngle, s.endAngle);
        } else if constexpr (std::is_same_v<T, EllipseShape>) {
          box = EllipseExtents(s);
        } else if constexpr (std::is_same_v<T, PolylineShape>) {
          ExtendByVertices(box, s.vertices, s.closed, s.constantWidth);
        } else if constexpr (std::is_same_v<T, SplineShape>) {
          box = SplineExtents(s);
        } else if constexpr (std::is_same_v<T, SolidShape>) {
          for (const Vec3& p : s.corners) box.Extend(p);
        } else if constexpr (std::is_same_v<T, HatchShape>) {
          for (const HatchPath& path : s.paths) box.Extend(ExtentsOf(path));
        } else if constexpr (std::is_same_v<T, TextShape> || std::is_same_v<T, MTextShape>) {
          box = TextExtentsOf(LayoutText(s));
        } else if constexpr (std::is_same_v<T, ImageShape>) {
          box = ImageExtents(s);
        } else if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, InsertShape>) {
          // Empty: nothing to measure, or an insert the drawing tier expands.
        } else {
          static_assert(kUnhandledShape<T>, "every shape kind needs its case in ExtentsOf");
        }
        return box;
      },
      shape);
}

// Turning a finished box instead would loosen it: the box of a unit circle turned by 45 degrees
// would grow from 2 to about 2.83 wide.
Box ExtentsOf(const Shape& shape, const Affine2D& xf) { return ExtentsOf(Transformed(shape, xf)); }

}  // namespace korvelin::engine::geometry
