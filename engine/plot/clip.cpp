/*
 * Cuts polylines and rings down to a box in two independent ways. ClipPolyline asks ClipSegment
 * for the inside parameter range of each segment, turns it into points with Lerp and joins pieces
 * that meet at a shared vertex. ClipRing cuts the whole ring against one side of the box after
 * another, each pass working on the result of the one before.
 */
#include "engine/plot/clip.h"

#include <array>

namespace korvelin::engine::plot {

using geometry::Box;
using geometry::Vec2;

namespace {

// Liang-Barsky: the parameter range [t0, t1] of segment a->b inside the box; false when none.
bool ClipSegment(const Vec2& a, const Vec2& b, const Box& box, double& t0, double& t1) {
  t0 = 0.0;
  t1 = 1.0;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const std::array<double, 4> p = {-dx, dx, -dy, dy};
  const std::array<double, 4> q = {a.x - box.minX, box.maxX - a.x, a.y - box.minY, box.maxY - a.y};
  // A negative p means the segment enters across this edge and can only raise t0; a positive p
  // means it leaves and can only lower t1. For x from -5 to 15 at y 5 in a box of 0..10 both ways,
  // entry is -5/-20 = 0.25 and exit 15/20 = 0.75, so the piece runs from x 0 to x 10.
  for (std::size_t i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;  // parallel to this edge and outside it
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0.0) {
      if (r > t1) return false;
      if (r > t0) t0 = r;
    } else {
      if (r < t0) return false;
      if (r < t1) t1 = r;
    }
  }
  return true;
}

Vec2 Lerp(const Vec2& a, const Vec2& b, double t) {
  // Returning the end points themselves keeps a vertex shared by two segments free of rounding.
  if (t <= 0.0) return a;
  if (t >= 1.0) return b;
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

bool Inside(const Vec2& p, const Box& box) {
  return p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY;
}

}  // namespace

std::vector<std::vector<Vec2>> ClipPolyline(std::span<const Vec2> points, const Box& box) {
  std::vector<std::vector<Vec2>> runs;
  if (points.empty() || box.Empty()) return runs;
  if (points.size() == 1) {
    if (Inside(points[0], box)) runs.push_back({points[0], points[0]});
    return runs;
  }
  bool continuing = false;  // the last run ends where the next segment starts
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Vec2& a = points[i];
    const Vec2& b = points[i + 1];
    double t0 = 0.0;
    double t1 = 1.0;
    if (!ClipSegment(a, b, box, t0, t1)) {
      continuing = false;
      continue;
    }
    const Vec2 from = Lerp(a, b, t0);
    const Vec2 to = Lerp(a, b, t1);
    // The exact comparisons with 0 and 1 work because ClipSegment leaves both values untouched
    // unless an edge really shortens the segment.
    if (continuing && t0 == 0.0) {
      runs.back().push_back(to);
    } else {
      runs.push_back({from, to});
    }
    continuing = t1 == 1.0;
  }
  return runs;
}

std::vector<Vec2> ClipRing(std::span<const Vec2> ring, const Box& box) {
  std::vector<Vec2> current(ring.begin(), ring.end());
  if (box.Empty()) return {};
  std::vector<Vec2> next;
  // Each pass keeps the half-plane on the inner side of one edge of the box.
  for (int edge = 0; edge < 4 && !current.empty(); ++edge) {
    auto inside = [&](const Vec2& p) {
      switch (edge) {
        case 0:
          return p.x >= box.minX;
        case 1:
          return p.x <= box.maxX;
        case 2:
          return p.y >= box.minY;
        default:
          return p.y <= box.maxY;
      }
    };
    // Called only when a and b lie on different sides of the edge, so the divisor is not zero.
    // With minX 0, a (-4, 2) and b (4, 6), t is 0.5 and the point (0, 4).
    auto cross = [&](const Vec2& a, const Vec2& b) {
      double t = 0.0;
      switch (edge) {
        case 0:
          t = (box.minX - a.x) / (b.x - a.x);
          break;
        case 1:
          t = (box.maxX - a.x) / (b.x - a.x);
          break;
        case 2:
          t = (box.minY - a.y) / (b.y - a.y);
          break;
        default:
          t = (box.maxY - a.y) / (b.y - a.y);
          break;
      }
      Vec2 p = Lerp(a, b, t);
      // Land exactly on the edge so that later passes see the point as inside.
      if (edge == 0) p.x = box.minX;
      if (edge == 1) p.x = box.maxX;
      if (edge == 2) p.y = box.minY;
      if (edge == 3) p.y = box.maxY;
      return p;
    };
    next.clear();
    for (std::size_t i = 0; i < current.size(); ++i) {
      const Vec2& a = current[i];
      const Vec2& b = current[(i + 1) % current.size()];
      const bool ia = inside(a);
      const bool ib = inside(b);
      if (ia) next.push_back(a);
      if (ia != ib) next.push_back(cross(a, b));
    }
    current.swap(next);
  }
  if (current.size() < 3) return {};
  return current;
}

}  // namespace korvelin::engine::plot
