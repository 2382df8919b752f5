// HATCH: its boundary paths (polyline and edge paths, spline edges included) and pattern lines.
#include "engine/drawing/shape_decoders.h"

namespace korvelin::engine::drawing {
namespace {

using namespace geometry;

// Reads a hatch spline edge from the tag after its `72 4`: 94 degree, 73 rational, 74 periodic,
// 95 knot count, 96 control point count, the 40 knots, the 10/20 control points with their 42
// weights, then (newer files) 97 fit point count, the 11/21 fit points and the 12/22 and 13/23
// tangents. Counts only bound how many tags are taken; the tags themselves decide. Returns the
// index of the first tag after the edge.
std::size_t DecodeSplineEdge(const TagFields& f, std::size_t i, SplineShape& spline) {
  const std::size_t n = f.Size();
  std::int64_t knots = 0, controls = 0;
  for (; i < n; ++i) {
    int code = f.Code(i);
    if (code == 94)
      spline.degree = static_cast<int>(f.I(i));
    else if (code == 73)
      spline.rational = f.I(i) != 0;
    else if (code == 74)
      spline.closed = f.I(i) != 0;
    else if (code == 95)
      knots = f.I(i);
    else if (code == 96)
      controls = f.I(i);
    else
      break;
  }
  for (std::int64_t k = 0; k < knots && i < n && f.Code(i) == 40; ++k)
    spline.knots.push_back(f.D(i++));
  for (std::int64_t k = 0; k < controls && i < n && f.Code(i) == 10; ++k) {
    Vec3 p{f.D(i++), 0.0, 0.0};
    if (i < n && f.Code(i) == 20) p.y = f.D(i++);
    spline.controlPoints.push_back(p);
    if (i < n && f.Code(i) == 42) spline.weights.push_back(f.D(i++));
  }
  // A 97 directly after the control points is the fit point count only when fit points or a
  // tangent follow; otherwise it may be the path's source object count, which stays unread.
  if (i + 1 < n && f.Code(i) == 97 &&
      (f.Code(i + 1) == 11 || f.Code(i + 1) == 12 || f.Code(i + 1) == 13)) {
    auto fits = f.I(i++);
    for (std::int64_t k = 0; k < fits && i < n && f.Code(i) == 11; ++k) {
      Vec3 p{f.D(i++), 0.0, 0.0};
      if (i < n && f.Code(i) == 21) p.y = f.D(i++);
      spline.fitPoints.push_back(p);
    }
    for (int tangent : {12, 13}) {
      if (i < n && f.Code(i) == tangent) i += (i + 1 < n && f.Code(i + 1) == tangent + 10) ? 2 : 1;
    }
  } else if (i + 1 < n && f.Code(i) == 97 && f.Code(i + 1) == 72) {
    ++i;  // an empty fit point count, followed by the next edge
  }
  return i;
}

// Reads the boundary paths of a HATCH from its 91 count on, then its pattern lines.
HatchShape HatchOf(const TagFields& f) {
  HatchShape h;
  h.solid = f.Int(70, 0) != 0;
  std::size_t i = f.Find(91);
  if (i == TagFields::npos) return h;
  const std::size_t n = f.Size();
  auto pathCount = f.I(i++);
  auto vec2 = [&](std::size_t at) {
    Vec2 v{f.D(at), 0.0};
    if (at + 1 < n && f.Code(at + 1) == f.Code(at) + 10) v.y = f.D(at + 1);
    return v;
  };
  // Each path is bounded by the tags there are, so a wrong count cannot run past the entity.
  // The paths end where the hatch style (75), pattern type (76) or pattern lines (78) begin.
  auto pathsEnd = [&](std::size_t at) {
    int code = f.Code(at);
    return code == 75 || code == 76 || code == 78;
  };
  for (std::int64_t p = 0; p < pathCount && i < n; ++p) {
    while (i < n && f.Code(i) != 92 && !pathsEnd(i)) ++i;
    if (i >= n || pathsEnd(i)) break;
    auto pathFlags = f.I(i++);
    HatchPath path;
    if (pathFlags & 2) {
      bool hasBulge = false;
      std::int64_t count = 0;
      for (; i < n && f.Code(i) != 10 && f.Code(i) != 92 && !pathsEnd(i); ++i) {
        if (f.Code(i) == 72)
          hasBulge = f.I(i) != 0;
        else if (f.Code(i) == 73)
          path.closed = f.I(i) != 0;
        else if (f.Code(i) == 93)
          count = f.I(i);
      }
      for (std::int64_t v = 0; v < count && i < n && f.Code(i) == 10; ++v) {
        PolylineVertex vertex{vec2(i)};
        i += 2;
        if (hasBulge && i < n && f.Code(i) == 42) vertex.bulge = f.D(i++);
        path.vertices.push_back(vertex);
      }
    } else {
      while (i < n && f.Code(i) != 93 && f.Code(i) != 92 && !pathsEnd(i)) ++i;
      if (i >= n || f.Code(i) != 93) continue;  // an edge path without its count
      auto edgeCount = f.I(i++);
      for (std::int64_t e = 0; e < edgeCount && i < n; ++e) {
        while (i < n && f.Code(i) != 72 && f.Code(i) != 92 && !pathsEnd(i)) ++i;
        if (i >= n || f.Code(i) != 72) break;  // fewer edges than counted
        auto kind = f.I(i++);
        HatchEdge edge;
        auto at = [&](int code) {
          for (std::size_t j = i; j < n && f.Code(j) != 72 && f.Code(j) != 92 && f.Code(j) != 97;
               ++j) {
            if (f.Code(j) == code) return j;
          }
          return TagFields::npos;
        };
        auto num = [&](int code, double fallback) {
          std::size_t j = at(code);
          return j == TagFields::npos ? fallback : f.D(j);
        };
        if (kind == 1) {
          edge.kind = HatchEdge::Kind::kLine;
          if (auto j = at(10); j != TagFields::npos) edge.start = vec2(j);
          if (auto j = at(11); j != TagFields::npos) edge.end = vec2(j);
        } else if (kind == 2 || kind == 3) {
          edge.kind = kind == 2 ? HatchEdge::Kind::kArc : HatchEdge::Kind::kEllipse;
          if (auto j = at(10); j != TagFields::npos) edge.center = vec2(j);
          if (kind == 3) {
            if (auto j = at(11); j != TagFields::npos) edge.majorAxis = vec2(j);
            edge.ratio = num(40, 1.0);
          } else {
            edge.radius = num(40, 0.0);
          }
          edge.startAngle = num(50, 0.0);
          edge.endAngle = num(51, 360.0);
          if (auto j = at(73); j != TagFields::npos) edge.counterclockwise = f.I(j) != 0;
        } else {
          edge.kind = HatchEdge::Kind::kSpline;
          i = DecodeSplineEdge(f, i, edge.spline);
        }
        path.edges.push_back(std::move(edge));
      }
    }
    h.paths.push_back(std::move(path));
  }
  // The pattern follows the paths: 78 lines, each 53 angle, 43/44 base, 45/46 offset, 79 dash
  // count and that many 49 dashes. The file holds them scaled and rotated already.
  while (i < n && f.Code(i) != 78) ++i;
  if (h.solid || i >= n) return h;
  auto lineCount = f.I(i++);
  for (std::int64_t l = 0; l < lineCount && i < n && f.Code(i) == 53; ++l) {
    HatchPatternLine line;
    line.angle = f.D(i++);
    for (; i < n && f.Code(i) != 79 && f.Code(i) != 53; ++i) {
      switch (f.Code(i)) {
        case 43:
          line.base.x = f.D(i);
          break;
        case 44:
          line.base.y = f.D(i);
          break;
        case 45:
          line.offset.x = f.D(i);
          break;
        case 46:
          line.offset.y = f.D(i);
          break;
        default:
          break;
      }
    }
    if (i < n && f.Code(i) == 79) {
      auto dashCount = f.I(i++);
      for (std::int64_t k = 0; k < dashCount && i < n && f.Code(i) == 49; ++k) {
        line.dashes.push_back(f.D(i++));
      }
    }
    h.pattern.push_back(std::move(line));
  }
  return h;
}

}  // namespace

Shape DecodeHatch(const ShapeSource& s) {
  // The elevation point (10/20/30) holds the hatch's height along its extrusion.
  return InObjectCoordinates(s.fields, HatchOf(s.fields), s.fields.Point(10).z);
}

}  // namespace korvelin::engine::drawing
