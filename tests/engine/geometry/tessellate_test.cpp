/*
 * Checks the conversion of curves, wide polylines, hatches and solids into straight pieces. Curves
 * are compared with closed formulas in both directions: the true curve must stay near the chords,
 * and the chord ends must lie on the curve. Other tests feed extreme sizes and tolerances to make
 * sure that output stays bounded, and measure outlines by their area. Hatch patterns go through
 * two steps, HatchRings for the boundary and then HatchPatternSegments for the lines clipped to
 * it.
 */
#include "engine/geometry/tessellate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "geometry_matchers.h"

namespace korvelin::engine::geometry {
namespace {

constexpr double kPi = std::numbers::pi;

double DistanceToSegment(const Vec2& p, const Vec2& a, const Vec2& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // The projection of p onto the line, as a fraction of the segment. A segment of zero length has
  // no direction, so t stays 0 and the result is the distance to a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  // Without the clamp, a point beyond an end would be measured against the endless line and look
  // too close.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double DistanceToPolyline(const Vec2& p, const std::vector<Vec2>& line) {
  // A line of fewer than two points has no segments and returns infinity, which fails an upper
  // limit instead of passing unnoticed.
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    best = std::min(best, DistanceToSegment(p, line[i], line[i + 1]));
  }
  return best;
}

// Shoelace sum, positive for a counterclockwise ring. The modulo joins the last point to the
// first, so the ring need not repeat its start. Callers take the absolute value where the
// direction does not matter.
double Area(const std::vector<Vec2>& ring) {
  double twice = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2& a = ring[i];
    const Vec2& b = ring[(i + 1) % ring.size()];
    twice += a.x * b.y - a.y * b.x;
  }
  return 0.5 * twice;
}

// Pairs a tessellator, called with a tolerance, with an independent formula. Only the ends of
// truth are matched by parameter; in between, the shapes are compared by distance, so the two may
// run at different speeds.
struct CurveCase {
  std::string name;
  std::function<std::vector<Vec2>(double)> tessellate;
  std::function<Vec2(double)> truth;  // the true curve over [0, 1], in drawing direction
};

std::vector<CurveCase> Curves() {
  SplineShape quarter;
  quarter.degree = 2;
  quarter.controlPoints = {{3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
  quarter.knots = {0, 0, 0, 1, 1, 1};
  // The middle weight cos 45° = √0.5 makes this quadratic an exact quarter circle of radius 3;
  // with equal weights it would be a parabola.
  quarter.weights = {1, std::sqrt(0.5), 1};
  EllipseShape ellipse;
  ellipse.center = {1, -1, 0};
  ellipse.majorAxis = {4, 3, 0};  // length 5
  ellipse.ratio = 0.2;
  ellipse.startParam = 5.5;
  ellipse.endParam = 2.0;  // wraps through 2π
  // The end parameter is smaller than the start, so one turn is added: 2 + 6.283 - 5.5 is about
  // 2.783 radians.
  const double sweep = 2.0 + 2 * kPi - 5.5;
  return {
      {"Arc",
       [](double tol) {
         return TessellateArc({1, 1}, 10, 300, 60, tol);
       },
       [](double u) {
         // From 300 to 60 degrees counterclockwise is 120 degrees through zero, not 240 backwards.
         const double a = (300 + 120 * u) * kPi / 180;
         return Vec2{1 + 10 * std::cos(a), 1 + 10 * std::sin(a)};
       }},
      {"ClockwiseBulge",
       [](double tol) {
         return TessellateBulge({0, 0}, {4, 0}, -0.7, tol);
       },
       [](double u) {
         // Bulge -0.7: sweep 4·atan(0.7) clockwise, center below the chord.
         const double theta = 4 * std::atan(0.7);
         // For chord c and bulge size b the radius is c(1 + b²) / 4b, here 4 · 1.49 / 2.8 = 2.129.
         const double r = 4 * (1 + 0.49) / (4 * 0.7);
         // With half the chord 2, the center lies 2 · 0.51 / 1.4 = 0.729 below it. The arc's top
         // is then at 2.129 - 0.729 = 1.4, which is the bulge times half the chord.
         const double cy = -(2 * (1 - 0.49) / (2 * 0.7));
         const double a0 = std::atan2(-cy, -2.0);
         const double a = a0 - theta * u;
         return Vec2{2 + r * std::cos(a), cy + r * std::sin(a)};
       }},
      {"RationalQuarterCircle", [quarter](double tol) { return TessellateSpline(quarter, tol); },
       [](double u) {
         return Vec2{3 * std::cos(u * kPi / 2), 3 * std::sin(u * kPi / 2)};
       }},
      {"WrappingEllipseArc", [ellipse](double tol) { return TessellateEllipse(ellipse, tol); },
       [sweep](double u) {
         const double t = 5.5 + sweep * u;
         // The minor axis is the major axis (4, 3) turned left by 90 degrees and scaled by the
         // ratio: 0.2 · (-3, 4).
         return Vec2{1 + 4 * std::cos(t) - 0.2 * 3 * std::sin(t),
                     -1 + 3 * std::cos(t) + 0.2 * 4 * std::sin(t)};
       }},
  };
}

TEST(TessellateTest, ChordsStayWithinToleranceOfTheCurve) {
  for (const CurveCase& c : Curves()) {
    for (double tol : {0.1, 1e-3, 1e-5}) {
      SCOPED_TRACE(c.name + " at " + std::to_string(tol));
      const std::vector<Vec2> line = c.tessellate(tol);
      ASSERT_GE(line.size(), 2u);
      EXPECT_TRUE(PointNear(line.front(), c.truth(0), 1e-9));
      EXPECT_TRUE(PointNear(line.back(), c.truth(1), 1e-9));
      std::vector<Vec2> dense;
      for (int k = 0; k <= 4000; ++k) dense.push_back(c.truth(k / 4000.0));
      double worst = 0.0;
      for (const Vec2& p : dense) worst = std::max(worst, DistanceToPolyline(p, line));
      // The small factor allows for rounding when a chord uses the whole tolerance.
      EXPECT_LE(worst, tol * 1.0001);
      // The chord ends must lie on the curve, not just within tol of it. The samples have a chord
      // error of their own, about 3e-7 on the arc of radius 10, well below this limit.
      for (const Vec2& p : line) EXPECT_LE(DistanceToPolyline(p, dense), 1e-5);
    }
  }
}

TEST(TessellateTest, ArcUsesNoMoreSegmentsThanTheToleranceNeeds) {
  for (double tol : {0.1, 1e-3, 1e-6}) {
    const std::vector<Vec2> circle = TessellateArc({0, 0}, 1, 0, 360, tol);
    // A chord over the angle φ of a unit circle strays 1 - cos(φ/2) from it, so the widest allowed
    // φ is 2·acos(1 - tol). For 0.1 that is 0.902, which needs 6.97 segments; the limit is then 8.
    const double needed = 2 * kPi / (2 * std::acos(1 - tol));
    EXPECT_LE(static_cast<double>(circle.size() - 1), std::ceil(needed) + 1) << tol;
  }
}

TEST(TessellateTest, CountsAreBoundedWhateverTheInput) {
  // A line of n segments has n + 1 points.
  const auto cap = static_cast<std::size_t>(kMaxSegmentsPerCurve) + 1;
  EXPECT_LE(TessellateArc({0, 0}, 1e9, 0, 360, 1e-9).size(), cap);
  EllipseShape ellipse;
  ellipse.majorAxis = {1e9, 0, 0};
  ellipse.ratio = 1e-3;
  EXPECT_LE(TessellateEllipse(ellipse, 1e-9).size(), cap);
  EXPECT_LE(TessellateBulge({0, 0}, {1e9, 0}, 1e6, 1e-9).size(), cap);

  SplineShape many;
  for (int i = 0; i < 20000; ++i) many.controlPoints.push_back({double(i), double(i % 7), 0});
  EXPECT_LE(TessellateSpline(many, 1e-12).size(), cap);  // knots made up: none were given

  SplineShape wiggly;
  wiggly.controlPoints = {{0, 0, 0}, {1, 1e6, 0}, {2, -1e6, 0}, {3, 0, 0}};
  // Eight knots for four control points make a clamped cubic, which relies on the default degree
  // being 3.
  wiggly.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  EXPECT_LE(TessellateSpline(wiggly, 1e-12).size(), cap);

  PolylineShape bulgy;
  for (int i = 0; i < 5000; ++i) bulgy.vertices.push_back({{double(i), 0}, 1.0});
  // Bounds the polyline as a whole, beyond the limit on a single curve: at this tolerance a half
  // circle of radius 0.5 would need some 785,000 segments, and there are 4999 of them.
  EXPECT_LE(TessellatePolyline(bulgy, 1e-12).size(), (std::size_t{1} << 20) + 5000);
}

TEST(TessellateTest, FitSplinePassesThroughItsFitPoints) {
  SplineShape s;
  // The point (4, 0) comes twice in a row, giving a span of zero length that must not upset the
  // curve.
  s.fitPoints = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}, {4, 0, 0}, {6, -1, 0}};
  const std::vector<Vec2> line = TessellateSpline(s, 1e-3);
  for (const Vec3& f : s.fitPoints) {
    EXPECT_LE(DistanceToPolyline({f.x, f.y}, line), 1e-12) << f.x << "," << f.y;
  }
  EXPECT_TRUE(PointNear(line.back(), {6, -1}, 0));

  s.closed = true;
  const std::vector<Vec2> ring = TessellateSpline(s, 1e-3);
  EXPECT_TRUE(PointNear(ring.back(), ring.front(), 0));
  EXPECT_GT(ring.size(), line.size());  // the closing piece back to the start
}

TEST(TessellateTest, WidePolylineOutlinesCoverTheBand) {
  PolylineShape straight;
  straight.vertices = {{{0, 0}}, {{10, 0}}};
  straight.constantWidth = 2;
  const std::vector<Ring> quad = WidePolylineOutline(straight, 1e-3);
  ASSERT_EQ(quad.size(), 1u);
  // A length of 10 times a width of 2.
  EXPECT_NEAR(std::fabs(Area(quad[0])), 20.0, 1e-12);

  PolylineShape arc;  // a half circle of radius 1 with a 0.5 band: π/2 · (1.25² − 0.75²)
  arc.vertices = {{{0, 0}, 1.0, 0.5, 0.5}, {{2, 0}}};
  const std::vector<Ring> band = WidePolylineOutline(arc, 1e-5);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_NEAR(std::fabs(Area(band[0])), kPi / 2, 1e-3);

  PolylineShape thin;
  thin.vertices = {{{0, 0}}, {{1, 0}}};
  EXPECT_FALSE(IsWide(thin));
  EXPECT_TRUE(WidePolylineOutline(thin, 1e-3).empty());
}

TEST(TessellateTest, HatchPathFollowsEdgeDirections) {
  for (bool ccw : {true, false}) {
    SCOPED_TRACE(ccw);
    const HatchEdge arc = LowerHalfArc(ccw);
    // ccw runs (0,0) -> bottom -> (2,0), so put the line second; cw runs (2,0) -> (0,0).
    HatchPath path;
    path.edges = ccw ? std::vector<HatchEdge>{arc, LineEdge({2, 0}, {0, 0})}
                     : std::vector<HatchEdge>{LineEdge({0, 0}, {2, 0}), arc};
    const Ring ring = TessellateHatchPath(path, 1e-3);
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2& a = ring[i];
      const Vec2& b = ring[(i + 1) % ring.size()];
      // No two points of a half disc of radius 1 are further apart than its diameter, so a longer
      // side means that a point has left the shape.
      EXPECT_LE(std::hypot(b.x - a.x, b.y - a.y), 2.0 + 1e-12) << i;
    }
    // The two edge orders wind in opposite directions, so the sign is dropped. The tolerance
    // covers the slivers between chords and arc.
    EXPECT_NEAR(std::fabs(Area(ring)), kPi / 2, 1e-2);
  }
}

// Both paths wind counterclockwise, so only the even-odd rule makes the inner one a hole. The
// hatched area is 100 - 4 = 96. A pattern line is given as angle, base, offset to the next line,
// and dashes, where no dashes means a solid line.
HatchShape SquareWithHole(std::vector<HatchPatternLine> pattern) {
  HatchShape hatch;
  HatchPath outer;
  outer.vertices = {{{0, 0}}, {{10, 0}}, {{10, 10}}, {{0, 10}}};
  HatchPath hole;
  hole.vertices = {{{4, 4}}, {{6, 4}}, {{6, 6}}, {{4, 6}}};
  hatch.paths = {outer, hole};
  hatch.pattern = std::move(pattern);
  return hatch;
}

double TotalLength(const std::vector<Segment>& segments) {
  double sum = 0.0;
  for (const Segment& s : segments) sum += std::hypot(s.to.x - s.from.x, s.to.y - s.from.y);
  return sum;
}

TEST(HatchPatternTest, LinesAreClippedEvenOdd) {
  const HatchShape hatch = SquareWithHole({{0, {0, 0.5}, {0, 1}, {}}});
  const PatternSegments p = HatchPatternSegments(hatch, HatchRings(hatch, 1e-3));
  EXPECT_FALSE(p.capped);
  // Ten lines at y = 0.5 .. 9.5; the two through the hole (4.5, 5.5) are split in two.
  EXPECT_EQ(p.segments.size(), 12u);
  EXPECT_NEAR(TotalLength(p.segments), 10 * 10 - 2 * 2, 1e-9);
  for (const Segment& s : p.segments) {
    EXPECT_GE(std::min(s.from.x, s.to.x), -1e-12);
    EXPECT_LE(std::max(s.from.x, s.to.x), 10 + 1e-12);
  }
}

TEST(HatchPatternTest, DashesStartAtTheFamilyBase) {
  // 45° lines, dash 1 gap 1 laid from the base: half of each line is inked.
  const double r2 = std::sqrt(2.0);
  const HatchShape hatch = SquareWithHole({{45, {0, 0}, {-r2 / 2, r2 / 2}, {1, -1}}});
  const PatternSegments p = HatchPatternSegments(hatch, HatchRings(hatch, 1e-3));
  EXPECT_FALSE(p.capped);
  // The offset has length 1 and is square to the lines, so their total length is close to the
  // area, 96, and half of it is inked: 48. The tolerance absorbs dashes cut at the boundary.
  EXPECT_NEAR(TotalLength(p.segments), 0.5 * (100 - 4) * r2 / r2 * 1.0, 1.5);
  // The diagonal through the base starts with a dash at the corner.
  bool cornerDash = false;
  for (const Segment& s : p.segments) {
    cornerDash =
        cornerDash || (PointNear(s.from, {0, 0}, 1e-9) && PointNear(s.to, {1 / r2, 1 / r2}, 1e-9));
  }
  EXPECT_TRUE(cornerDash);
}

TEST(HatchPatternTest, DotsAndCaps) {
  const HatchShape dots = SquareWithHole({{0, {0, 0.5}, {0, 1}, {0, -1}}});
  const PatternSegments p = HatchPatternSegments(dots, HatchRings(dots, 1e-3));
  ASSERT_FALSE(p.segments.empty());
  // A dash of length 0 is a dot, kept as a segment whose ends are exactly equal.
  for (const Segment& s : p.segments) EXPECT_TRUE(PointNear(s.from, s.to, 0));

  const HatchShape dense = SquareWithHole({{0, {0, 0}, {0, 1e-4}, {}}});
  const PatternSegments capped = HatchPatternSegments(dense, HatchRings(dense, 1e-3), 1000);
  EXPECT_TRUE(capped.capped);
  EXPECT_LE(capped.segments.size(), 1000u);

  // Here the lines are few but a period is 2e-6, so a single line of length 10 holds five million
  // dashes. The limit must also stop the work within a line.
  const HatchShape fineDashes = SquareWithHole({{0, {0, 0.5}, {0, 1}, {1e-6, -1e-6}}});
  const PatternSegments stopped =
      HatchPatternSegments(fineDashes, HatchRings(fineDashes, 1e-3), 5000);
  EXPECT_TRUE(stopped.capped);
  EXPECT_LE(stopped.segments.size(), 5000u);

  // The offset runs along the line itself, so the spacing across it is zero and the family would
  // never advance.
  const HatchShape zeroSpacing = SquareWithHole({{0, {0, 0}, {1, 0}, {}}});
  EXPECT_TRUE(HatchPatternSegments(zeroSpacing, HatchRings(zeroSpacing, 1e-3)).capped);

  // A base so far away that line numbers stop being distinct doubles must not hang.
  const HatchShape farBase = SquareWithHole({{0, {0, 1e20}, {0, 1}, {}}});
  EXPECT_TRUE(HatchPatternSegments(farBase, HatchRings(farBase, 1e-3)).capped);
}

TEST(TessellateTest, SolidDrawsInZeroOneThreeTwoOrder) {
  const SolidShape solid{{{{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {4, 3, 0}}}};
  const std::array<Vec2, 4> q = SolidOutline(solid);
  EXPECT_EQ(q[0], (Vec2{0, 0}));
  EXPECT_EQ(q[1], (Vec2{4, 0}));
  EXPECT_EQ(q[2], (Vec2{4, 3}));
  EXPECT_EQ(q[3], (Vec2{0, 3}));
  // In stored order the outline would cross itself and the two halves would cancel to a signed
  // area of 0.
  EXPECT_NEAR(std::fabs(Area({q.begin(), q.end()})), 12.0, 1e-12);  // not a bow tie
}

}  // namespace
}  // namespace korvelin::engine::geometry
