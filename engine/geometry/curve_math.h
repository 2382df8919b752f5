// Small building blocks shared by the geometry library's sources: angles, vectors, the arc of
// a bulge and points on ellipses. Internal to engine/geometry (other tiers use extents.h,
// transform.h, tessellate.h, text_metrics.h). Pure inline functions: any thread.
#pragma once

#include <cmath>
#include <numbers>

#include "engine/geometry/shapes.h"

namespace korvelin::engine::geometry::detail {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline double Radians(double degrees) { return degrees * (kPi / 180.0); }
inline double Degrees(double radians) { return radians * (180.0 / kPi); }

inline Vec2 XY(const Vec3& p) { return {p.x, p.y}; }
inline Vec2 operator+(const Vec2& p, const Vec2& q) { return {p.x + q.x, p.y + q.y}; }
inline Vec2 operator-(const Vec2& p, const Vec2& q) { return {p.x - q.x, p.y - q.y}; }
inline Vec2 operator*(const Vec2& p, double s) { return {p.x * s, p.y * s}; }
inline double Dot(const Vec2& p, const Vec2& q) { return p.x * q.x + p.y * q.y; }
inline double Cross(const Vec2& p, const Vec2& q) { return p.x * q.y - p.y * q.x; }
inline double Length(const Vec2& p) { return std::hypot(p.x, p.y); }
inline Vec2 Perp(const Vec2& p) { return {-p.y, p.x}; }  // counterclockwise quarter turn
inline Vec2 FromAngle(double radians) { return {std::cos(radians), std::sin(radians)}; }

// The counterclockwise sweep from start to end in radians, in [0, 2π]: equal angles give 0 (a
// point), a difference of a full turn or more gives 2π.
inline double SweepRadians(double start, double end) {
  const double diff = end - start;
  if (std::fabs(diff) >= kTwoPi * (1.0 - 1e-12)) return kTwoPi;
  double sweep = std::fmod(diff, kTwoPi);
  if (sweep < 0.0) sweep += kTwoPi;
  return sweep;
}

// A polyline segment's arc as a circle and a counterclockwise angle range (radians).
struct BulgeArc {
  Vec2 center;
  double radius = 0.0;
  double startAngle = 0.0;  // counterclockwise range start (radians)
  double sweep = 0.0;       // > 0
  bool clockwise = false;   // the segment runs from the range's end to its start
};

// The arc of segment from -> to with `bulge`; false when the segment is straight (bulge 0, not
// finite, or a zero-length chord).
inline bool ArcOfBulge(const Vec2& from, const Vec2& to, double bulge, BulgeArc& arc) {
  const Vec2 chord = to - from;
  const double c = Length(chord);
  if (bulge == 0.0 || !std::isfinite(bulge) || c <= 0.0) return false;
  const Vec2 mid = (from + to) * 0.5;
  const Vec2 normal = Perp(chord) * (1.0 / c);
  const double offset = 0.5 * c * (1.0 - bulge * bulge) / (2.0 * bulge);
  arc.center = mid + normal * offset;
  arc.radius = c * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
  const double a1 = std::atan2(from.y - arc.center.y, from.x - arc.center.x);
  const double a2 = std::atan2(to.y - arc.center.y, to.x - arc.center.x);
  arc.sweep = 4.0 * std::atan(std::fabs(bulge));
  arc.clockwise = bulge < 0.0;
  arc.startAngle = arc.clockwise ? a2 : a1;
  return true;
}

// The semi-minor axis vector: the major axis turned a quarter counterclockwise, times ratio.
inline Vec2 MinorAxis(const Vec2& major, double ratio) { return Perp(major) * ratio; }

inline Vec2 EllipsePoint(const Vec2& center, const Vec2& major, const Vec2& minor, double t) {
  return center + major * std::cos(t) + minor * std::sin(t);
}

// Adds to `box` the extremes of center + u·cos t + v·sin t for t in [start, start + sweep].
inline void ExtendByEllipseArc(Box& box, const Vec2& center, const Vec2& u, const Vec2& v,
                               double start, double sweep) {
  box.Extend(EllipsePoint(center, u, v, start));
  box.Extend(EllipsePoint(center, u, v, start + sweep));
  const double extremes[2] = {std::atan2(v.x, u.x), std::atan2(v.y, u.y)};
  for (double t0 : extremes) {
    for (int k = 0; k < 2; ++k) {
      double rel = std::fmod(t0 + k * kPi - start, kTwoPi);
      if (rel < 0.0) rel += kTwoPi;
      if (rel <= sweep) box.Extend(EllipsePoint(center, u, v, start + rel));
    }
  }
}

}  // namespace korvelin::engine::geometry::detail
