// Comparisons of boxes and points for the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/geometry/shapes.h"

namespace korvelin::engine::geometry {

inline std::ostream& operator<<(std::ostream& os, const Vec2& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.minX << ", " << b.minY << " .. " << b.maxX << ", " << b.maxY << "]";
}

inline ::testing::AssertionResult BoxNear(const Box& actual, const Box& expected, double tol) {
  const bool same = std::fabs(actual.minX - expected.minX) <= tol &&
                    std::fabs(actual.minY - expected.minY) <= tol &&
                    std::fabs(actual.maxX - expected.maxX) <= tol &&
                    std::fabs(actual.maxY - expected.maxY) <= tol;
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not within " << tol << " of " << expected;
}

inline ::testing::AssertionResult PointNear(const Vec2& actual, const Vec2& expected, double tol) {
  if (std::hypot(actual.x - expected.x, actual.y - expected.y) <= tol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not within " << tol << " of " << expected;
}

inline Box MakeBox(double minX, double minY, double maxX, double maxY) {
  Box b;
  b.Extend(minX, minY);
  b.Extend(maxX, maxY);
  return b;
}

// The arc edge of the lower half of the unit circle about (1, 0), from (0, 0) to (2, 0) in
// either direction. A clockwise edge holds its angles as the file does: clockwise from 0 to -180
// is 0/180 with the flag off; counterclockwise it runs from 180 to 360.
inline HatchEdge LowerHalfArc(bool counterclockwise) {
  HatchEdge arc;
  arc.kind = HatchEdge::Kind::kArc;
  arc.center = {1, 0};
  arc.radius = 1;
  arc.counterclockwise = counterclockwise;
  arc.startAngle = counterclockwise ? 180.0 : 0.0;
  arc.endAngle = counterclockwise ? 360.0 : 180.0;
  return arc;
}

inline HatchEdge LineEdge(Vec2 start, Vec2 end) {
  HatchEdge line;
  line.start = start;
  line.end = end;
  return line;
}

}  // namespace korvelin::engine::geometry
