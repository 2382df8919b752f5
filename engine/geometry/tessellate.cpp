/*
 * Converts shapes into points for drawing: open strokes, filled rings and the separate segments of
 * hatch patterns. Circular arcs get their step count from a formula, ellipses from a second bound
 * on top of it, and splines are halved adaptively until the chords fit the tolerance. Caps on
 * points, segments and steps bound the work for extreme input. Rings leave out the repeated
 * closing point, while closed strokes keep it. Hatches pass through two stages, since the pattern
 * lines are cut against the rings made from the boundary paths.
 */
#include "engine/geometry/tessellate.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/geometry/curve_math.h"

namespace korvelin::engine::geometry {

using namespace detail;

namespace {

// Sixteen halvings divide an initial step into at most 65536 parts.
constexpr int kMaxRefineDepth = 16;
// A polyline's arc segments share this budget, so a polyline of many bulges stays bounded too.
constexpr std::size_t kMaxPolylinePoints = std::size_t{1} << 20;

// Segments for a circular sweep of `sweep` radians: the chord's sagitta r·(1 − cos(step/2))
// stays within tolerance, and no step exceeds a quarter turn.
int ArcSegments(double radius, double sweep, double tolerance, int cap = kMaxSegmentsPerCurve) {
  // The negated comparisons also catch NaN, which then yields a single segment.
  if (!(radius > 0.0) || !(sweep > 0.0) || !std::isfinite(radius)) return 1;
  double step = kPi / 2.0;
  // Inside this range the argument of acos stays between 0 and 1; outside it the quarter-turn step
  // stands. Radius 10 and tolerance 0.1 give a step of 2·acos(0.99), about 0.283, so a full circle
  // takes 23 segments.
  if (tolerance > 0.0 && tolerance < radius)
    step = std::min(step, 2.0 * std::acos(1.0 - tolerance / radius));
  const double n = std::ceil(sweep / step);
  // The clamp happens in double, before the cast, because a tiny step could give a count that does
  // not fit an int.
  return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(std::max(cap, 1))));
}

// Joins pieces that share an end point. The comparison is exact, so ends that differ by rounding
// both stay.
void AppendJoined(std::vector<Vec2>& out, const std::vector<Vec2>& piece) {
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (i == 0 && !out.empty() && out.back() == piece[0]) continue;
    out.push_back(piece[i]);
  }
}

// Measures to the infinite line through a and b. When both coincide there is no line, and the
// distance to that point is used, so a loop that returns to its start still gets refined.
double DistanceToChord(const Vec2& p, const Vec2& a, const Vec2& b) {
  const Vec2 ab = b - a;
  const double len = Length(ab);
  if (len <= 0.0) return Length(p - a);
  return std::fabs(Cross(ab, p - a)) / len;
}

// Samples f over [t0, t1]: `initial` even steps, each refined by halving until its midpoint is
// within tolerance of the chord, the depth limit is reached or the budget of points is spent.
// Appends the points after f(t0) (the caller adds the first one). `reserved` points are kept
// free of the budget for the samples that follow this call.
template <typename F>
void AdaptiveSample(const F& f, double t0, double t1, int initial, double tolerance,
                    std::vector<Vec2>& out, std::size_t budget, std::size_t reserved) {
  // A piece of the curve still to be tested. It carries its end points so that halving evaluates f
  // only at the new midpoint.
  struct Span {
    double ta, tb;
    Vec2 a, b;
    int depth;
  };
  std::vector<Span> stack;
  Vec2 prev = f(t0);
  for (int k = 1; k <= initial; ++k) {
    // The last step takes t1 itself, so rounding cannot leave the curve short of its end.
    const double tb = k == initial ? t1 : t0 + (t1 - t0) * k / initial;
    const double ta = t0 + (t1 - t0) * (k - 1) / initial;
    const Vec2 next = f(tb);
    stack.push_back({ta, tb, prev, next, 0});
    while (!stack.empty()) {
      const Span s = stack.back();
      stack.pop_back();
      const double tm = 0.5 * (s.ta + s.tb);
      const Vec2 m = f(tm);
      // Counts the least number of points the output will still reach if this span is split: those
      // written, one per waiting span, two for its halves, one per later step and the reserve.
      // With 10 written, 1 waiting, 2 steps left and 8 reserved that is 23, so a split needs a
      // budget above 23.
      const std::size_t pending =
          out.size() + stack.size() + 2 + static_cast<std::size_t>(initial - k) + reserved;
      const bool roomLeft = pending < budget;
      // Only the midpoint is tested. An S-shaped piece can have its midpoint on the chord and
      // pass, so the initial steps must be fine enough to separate such bends.
      if (s.depth < kMaxRefineDepth && roomLeft && DistanceToChord(m, s.a, s.b) > tolerance) {
        // The later half goes on the stack first, so the earlier one is handled next and points
        // come out in order of t.
        stack.push_back({tm, s.tb, m, s.b, s.depth + 1});
        stack.push_back({s.ta, tm, s.a, m, s.depth + 1});
      } else {
        // Adds only the end of the span, because its start is already in the output or is the
        // first point the caller adds.
        out.push_back(s.b);
      }
    }
    prev = next;
  }
}

// Evaluates a NURBS curve; the knot vector and weights are already valid.
class Nurbs {
 public:
  Nurbs(int degree, std::vector<double> knots, const std::vector<Vec3>& points,
        std::vector<double> weights)
      : degree_(degree), knots_(std::move(knots)), weights_(std::move(weights)) {
    for (const Vec3& p : points) points_.push_back(XY(p));
  }

  // The domain runs from knot `degree` to knot `n`, the number of points; the knots outside it
  // only shape the ends. For degree 3, five points and knots 0 0 0 0 1 2 2 2 2 it is 0 to 2.
  double First() const { return knots_[static_cast<std::size_t>(degree_)]; }
  double Last() const { return knots_[points_.size()]; }
  const std::vector<double>& knots() const { return knots_; }

  Vec2 operator()(double t) const {
    const std::size_t n = points_.size();
    const std::size_t p = static_cast<std::size_t>(degree_);
    // The search stops at the last span, so t equal to Last() is evaluated there and not past the
    // points.
    std::size_t span = p;
    while (span + 1 < n && t >= knots_[span + 1]) ++span;
    // de Boor in homogeneous coordinates (x·w, y·w, w).
    double hx[16], hy[16], hw[16];
    for (std::size_t j = 0; j <= p; ++j) {
      const std::size_t i = span - p + j;
      hw[j] = weights_[i];
      hx[j] = points_[i].x * hw[j];
      hy[j] = points_[i].y * hw[j];
    }
    for (std::size_t r = 1; r <= p; ++r) {
      // Runs downwards because entry j needs entry j - 1 from the previous round; upwards it would
      // read a value already replaced.
      for (std::size_t j = p; j >= r; --j) {
        const std::size_t i = span - p + j;
        const double denom = knots_[i + p + 1 - r] - knots_[i];
        // Repeated knots make the denominator zero; taking 0 there avoids the division.
        const double alpha = denom > 0.0 ? (t - knots_[i]) / denom : 0.0;
        hx[j] = (1.0 - alpha) * hx[j - 1] + alpha * hx[j];
        hy[j] = (1.0 - alpha) * hy[j - 1] + alpha * hy[j];
        hw[j] = (1.0 - alpha) * hw[j - 1] + alpha * hw[j];
      }
    }
    // Dividing by the blended weight returns from homogeneous to plain coordinates.
    const double w = hw[p] != 0.0 ? hw[p] : 1.0;
    return {hx[p] / w, hy[p] / w};
  }

 private:
  int degree_;
  std::vector<double> knots_;
  std::vector<Vec2> points_;
  std::vector<double> weights_;
};

constexpr int kMaxSplineDegree = 15;  // the de Boor buffers hold degree + 1 points

// Needs count > degree, or the unsigned subtraction wraps. Five points of degree 3 give 0 0 0 0 1
// 2 2 2 2: the repeated end knots make the curve start and end on its outer control points.
std::vector<double> ClampedUniformKnots(std::size_t count, int degree) {
  const std::size_t p = static_cast<std::size_t>(degree);
  std::vector<double> knots;
  const std::size_t inner = count - p;  // number of spans
  for (std::size_t i = 0; i <= p; ++i) knots.push_back(0.0);
  for (std::size_t i = 1; i < inner; ++i) knots.push_back(static_cast<double>(i));
  for (std::size_t i = 0; i <= p; ++i) knots.push_back(static_cast<double>(inner));
  return knots;
}

// Needs at least two control points, which TessellateSpline checks. Unusable knots or weights are
// replaced rather than rejected, so a damaged spline still gives a curve.
std::vector<Vec2> TessellateControlSpline(const SplineShape& spline, double tolerance) {
  const std::size_t n = spline.controlPoints.size();
  int degree = std::clamp(spline.degree, 1, kMaxSplineDegree);
  // A degree needs at least one point more than itself: three points lower a cubic to degree 2.
  // Knots that fitted the old degree then have the wrong count and are replaced below.
  if (static_cast<std::size_t>(degree) >= n) degree = static_cast<int>(n) - 1;
  std::vector<double> knots = spline.knots;
  const std::size_t expected = n + static_cast<std::size_t>(degree) + 1;
  bool knotsValid = knots.size() == expected;
  for (std::size_t i = 1; knotsValid && i < knots.size(); ++i) {
    knotsValid = std::isfinite(knots[i]) && knots[i] >= knots[i - 1];
  }
  // The domain itself must not be empty. The index is valid because knotsValid already implies the
  // expected size.
  if (knotsValid) knotsValid = knots[n] > knots[static_cast<std::size_t>(degree)];
  if (!knotsValid) knots = ClampedUniformKnots(n, degree);
  std::vector<double> weights = spline.weights;
  bool weightsValid = weights.size() == n;
  // One bad weight discards the whole set; missing weights end the same way, with 1 for each
  // point.
  for (double w : weights) weightsValid = weightsValid && std::isfinite(w) && w > 0.0;
  if (!weightsValid) weights.assign(n, 1.0);

  const Nurbs curve(degree, std::move(knots), spline.controlPoints, std::move(weights));
  std::vector<Vec2> out{curve(curve.First())};
  const std::vector<double>& k = curve.knots();
  std::size_t spans = 0;
  // Counts the spans of positive length, the same ones the loop further down samples.
  for (std::size_t i = static_cast<std::size_t>(degree); i < n; ++i) spans += k[i + 1] > k[i];
  const std::size_t budget = static_cast<std::size_t>(kMaxSegmentsPerCurve) + 1;
  // A cubic starts with 8 even steps per span.
  const int initial = 2 * (degree + 1);
  if (spans * static_cast<std::size_t>(initial) >= budget) {
    // Too many spans to refine each: sample the whole domain evenly at the cap.
    const double t0 = curve.First();
    const double t1 = curve.Last();
    // Together with the starting point this fills the budget exactly.
    for (int s = 1; s <= kMaxSegmentsPerCurve; ++s) {
      out.push_back(
          curve(s == kMaxSegmentsPerCurve ? t1 : t0 + (t1 - t0) * s / kMaxSegmentsPerCurve));
    }
    return out;
  }
  std::size_t spansLeft = spans;
  for (std::size_t i = static_cast<std::size_t>(degree); i < n; ++i) {
    if (k[i + 1] <= k[i]) continue;
    --spansLeft;
    // Holds back the initial steps of the spans still to come, so an early curly span cannot use
    // up their points. A cubic with three spans reserves 16, then 8, then 0.
    AdaptiveSample(curve, k[i], k[i + 1], initial, tolerance, out, budget,
                   spansLeft * static_cast<std::size_t>(initial));
  }
  return out;
}

// A centripetal Catmull-Rom curve through the fit points (Barry-Goldman evaluation).
std::vector<Vec2> TessellateFitSpline(const SplineShape& spline, double tolerance) {
  std::vector<Vec2> pts;
  for (const Vec3& p : spline.fitPoints) {
    const Vec2 q = XY(p);
    // Equal neighbours would give a segment of zero length. The comparison is made without z, so
    // points stacked vertically merge too.
    if (pts.empty() || !(pts.back() == q)) pts.push_back(q);
  }
  // A closed curve wraps around by index, so a repeated first point at the end would count twice.
  if (spline.closed && pts.size() > 2 && pts.front() == pts.back()) pts.pop_back();
  if (pts.size() < 2) return pts;
  const std::size_t count = pts.size();
  const bool closed = spline.closed && count > 2;
  auto at = [&](long long i) -> Vec2 {
    const long long c = static_cast<long long>(count);
    // The double remainder keeps negative indices in range: -1 of 4 becomes 3, the last point.
    if (closed) return pts[static_cast<std::size_t>(((i % c) + c) % c)];
    // Past an open end the neighbour is mirrored through the end point: (0,0) followed by (1,0)
    // gives (-1,0).
    if (i < 0) return pts[0] * 2.0 - pts[1];
    if (i >= c) return pts[count - 1] * 2.0 - pts[count - 2];
    return pts[static_cast<std::size_t>(i)];
  };
  const std::size_t segments = closed ? count : count - 1;
  const std::size_t budget = static_cast<std::size_t>(kMaxSegmentsPerCurve) + 1;
  // With too many segments for four steps each, every segment starts with one.
  const int initial = segments * 4 >= budget ? 1 : 4;
  std::vector<Vec2> out{pts[0]};
  for (std::size_t s = 0; s < segments; ++s) {
    const long long i = static_cast<long long>(s);
    const Vec2 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    const auto knot = [](const Vec2& a, const Vec2& b) {
      // The square root of the distance makes the spacing centripetal: points 4 apart get knots 2
      // apart. The lower limit guards the divisions in lerp.
      return std::max(std::sqrt(Length(b - a)), 1e-12);
    };
    const double t0 = 0.0;
    const double t1 = t0 + knot(p0, p1);
    const double t2 = t1 + knot(p1, p2);
    const double t3 = t2 + knot(p2, p3);
    const auto lerp = [](const Vec2& a, const Vec2& b, double ta, double tb, double t) {
      return a * ((tb - t) / (tb - ta)) + b * ((t - ta) / (tb - ta));
    };
    const auto f = [&](double t) {
      // Three rounds of interpolation blend the four points into one. At t1 the result is p1 and
      // at t2 it is p2, so neighbouring segments meet at the fit points.
      const Vec2 a1 = lerp(p0, p1, t0, t1, t);
      const Vec2 a2 = lerp(p1, p2, t1, t2, t);
      const Vec2 a3 = lerp(p2, p3, t2, t3, t);
      const Vec2 b1 = lerp(a1, a2, t0, t2, t);
      const Vec2 b2 = lerp(a2, a3, t1, t3, t);
      return lerp(b1, b2, t1, t2, t);
    };
    // With the budget spent, the remaining segments become straight chords. Each still adds its
    // fit point, so the output may pass the budget but leaves out no fit point.
    if (out.size() >= budget) {
      out.push_back(p2);
      continue;
    }
    AdaptiveSample(f, t1, t2, initial, tolerance, out, budget,
                   (segments - s - 1) * static_cast<std::size_t>(initial));
    out.back() = p2;  // land exactly on the fit point
  }
  return out;
}

// The CCW range of a hatch arc/ellipse edge in degrees and whether it runs clockwise.
void EdgeRange(const HatchEdge& edge, double& start, double& end) {
  // A clockwise edge stored as 0 to 90 covers 270 to 360 counterclockwise. The callers reverse the
  // points afterwards.
  start = edge.counterclockwise ? edge.startAngle : 360.0 - edge.endAngle;
  end = edge.counterclockwise ? edge.endAngle : 360.0 - edge.startAngle;
}

std::vector<Vec2> TessellateEdge(const HatchEdge& edge, double tolerance) {
  std::vector<Vec2> points;
  switch (edge.kind) {
    case HatchEdge::Kind::kLine:
      points = {edge.start, edge.end};
      break;
    case HatchEdge::Kind::kArc: {
      double s = 0.0;
      double e = 0.0;
      EdgeRange(edge, s, e);
      // Fixes a full turn while still in degrees, so converting to radians cannot shrink it to a
      // tiny sweep; 10 to -350 becomes 10 to 370.
      if (std::fabs(e - s) >= 360.0) e = s + 360.0;
      points = TessellateArc(edge.center, edge.radius, s, e, tolerance);
      // The points were made counterclockwise; reversed, they run the way the edge does, so its
      // end meets the start of the next edge.
      if (!edge.counterclockwise) std::reverse(points.begin(), points.end());
      break;
    }
    case HatchEdge::Kind::kEllipse: {
      double s = 0.0;
      double e = 0.0;
      EdgeRange(edge, s, e);
      EllipseShape ellipse;
      ellipse.center = {edge.center.x, edge.center.y, 0.0};
      ellipse.majorAxis = {edge.majorAxis.x, edge.majorAxis.y, 0.0};
      ellipse.ratio = edge.ratio;
      // Hatch edges hold ellipse parameters in degrees, EllipseShape in radians.
      ellipse.startParam = Radians(s);
      ellipse.endParam = std::fabs(e - s) >= 360.0 ? ellipse.startParam + kTwoPi : Radians(e);
      points = TessellateEllipse(ellipse, tolerance);
      if (!edge.counterclockwise) std::reverse(points.begin(), points.end());
      break;
    }
    case HatchEdge::Kind::kSpline:
      points = TessellateSpline(edge.spline, tolerance);
      break;
  }
  return points;
}

// Follows the same rule as the extents: the constant width counts only when both vertex widths are
// zero. Changing it in one place would let box and outline disagree.
double SegmentStartWidth(const PolylineVertex& v, double constant) {
  return v.startWidth == 0.0 && v.endWidth == 0.0 ? constant : v.startWidth;
}
double SegmentEndWidth(const PolylineVertex& v, double constant) {
  return v.startWidth == 0.0 && v.endWidth == 0.0 ? constant : v.endWidth;
}

}  // namespace

std::vector<Vec2> TessellateArc(const Vec2& center, double radius, double startDegrees,
                                double endDegrees, double tolerance) {
  const double start = Radians(startDegrees);
  const double sweep = SweepRadians(start, Radians(endDegrees));
  const int n = ArcSegments(radius, sweep, tolerance);
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  // n segments need n + 1 points. Angles are computed from the start each time, so rounding does
  // not add up.
  for (int k = 0; k <= n; ++k) {
    out.push_back(center + FromAngle(start + sweep * k / n) * radius);
  }
  return out;
}

Ring TessellateCircle(const Vec2& center, double radius, double tolerance) {
  Ring ring = TessellateArc(center, radius, 0.0, 360.0, tolerance);
  // Drops the end point that repeats the first. A radius of zero gives two equal points, of which
  // one remains.
  ring.pop_back();
  return ring;
}

std::vector<Vec2> TessellateEllipse(const EllipseShape& ellipse, double tolerance) {
  const Vec2 center = XY(ellipse.center);
  const Vec2 major = XY(ellipse.majorAxis);
  const Vec2 minor = MinorAxis(major, ellipse.ratio);
  // The ratio may exceed 1, so the larger of both axes sets the step.
  const double a = std::max(Length(major), Length(minor));
  const double sweep = SweepRadians(ellipse.startParam, ellipse.endParam);
  // A parameter step dt leaves a chord error below a·dt²/8.
  int n = ArcSegments(a, sweep, tolerance);
  if (a > 0.0 && tolerance > 0.0 && sweep > 0.0) {
    // Solves a·dt²/8 = tolerance for dt. With a = 100 and tolerance 0.01, dt is about 0.0283 and a
    // full ellipse takes 223 segments.
    const double dt = std::sqrt(8.0 * tolerance / a);
    const double m = std::ceil(sweep / dt);
    n = std::max(n, static_cast<int>(std::min(m, static_cast<double>(kMaxSegmentsPerCurve))));
  }
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k <= n; ++k) {
    out.push_back(EllipsePoint(center, major, minor, ellipse.startParam + sweep * k / n));
  }
  return out;
}

std::vector<Vec2> TessellateSpline(const SplineShape& spline, double tolerance) {
  std::vector<Vec2> out;
  // Control points win over fit points; a single control point counts only when there are no fit
  // points.
  if (spline.controlPoints.size() >= 2) {
    out = TessellateControlSpline(spline, tolerance);
  } else if (!spline.fitPoints.empty()) {
    out = TessellateFitSpline(spline, tolerance);
  } else if (spline.controlPoints.size() == 1) {
    out.push_back(XY(spline.controlPoints[0]));
  }
  // Closes with a straight segment if the ends do not already meet exactly. A closed fit curve of
  // three or more points ends on its first point and gets none.
  if (spline.closed && out.size() > 2 && !(out.front() == out.back())) out.push_back(out.front());
  return out;
}

namespace {

std::vector<Vec2> BulgePoints(const Vec2& from, const Vec2& to, double bulge, double tolerance,
                              int cap) {
  BulgeArc arc;
  if (!ArcOfBulge(from, to, bulge, arc)) return {from, to};
  const int n = ArcSegments(arc.radius, arc.sweep, tolerance, cap);
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  // The given end points are used as they are, not recomputed from the circle, so neighbouring
  // segments match exactly in AppendJoined.
  out.push_back(from);
  for (int k = 1; k < n; ++k) {
    const double step = arc.sweep * k / n;
    // From (0,0) to (2,0) a bulge of 1 starts at π and passes (1,-1); a bulge of -1 has the range
    // 0 to π, runs it backwards and passes (1,1).
    const double angle = arc.clockwise ? arc.startAngle + arc.sweep - step : arc.startAngle + step;
    out.push_back(arc.center + FromAngle(angle) * arc.radius);
  }
  out.push_back(to);
  return out;
}

// The per-segment cap for a polyline of `segments` segments.
int SegmentCap(std::size_t segments) {
  // A polyline of 1000 segments gets at most 1048 steps for each. The share never falls below 1,
  // so a longer polyline keeps every vertex.
  const std::size_t share = kMaxPolylinePoints / std::max<std::size_t>(segments, 1);
  return static_cast<int>(std::clamp<std::size_t>(share, 1, kMaxSegmentsPerCurve));
}

}  // namespace

std::vector<Vec2> TessellateBulge(const Vec2& from, const Vec2& to, double bulge,
                                  double tolerance) {
  return BulgePoints(from, to, bulge, tolerance, kMaxSegmentsPerCurve);
}

std::vector<Vec2> TessellatePolyline(const PolylineShape& polyline, double tolerance) {
  const auto& vs = polyline.vertices;
  std::vector<Vec2> out;
  if (vs.size() == 1) out.push_back(vs[0].point);
  // Fewer than two vertices make no segment; a closed polyline has one more than an open one, back
  // to the first vertex.
  const std::size_t segments = vs.size() < 2 ? 0 : polyline.closed ? vs.size() : vs.size() - 1;
  const int cap = SegmentCap(segments);
  for (std::size_t i = 0; i < segments; ++i) {
    AppendJoined(
        out, BulgePoints(vs[i].point, vs[(i + 1) % vs.size()].point, vs[i].bulge, tolerance, cap));
  }
  return out;
}

bool IsWide(const PolylineShape& polyline) {
  if (polyline.constantWidth > 0.0) return true;
  return std::any_of(
      polyline.vertices.begin(), polyline.vertices.end(),
      [](const PolylineVertex& v) { return v.startWidth > 0.0 || v.endWidth > 0.0; });
}

// Gives each segment a ring of its own. The rings are not mitred or merged, so neighbours may
// overlap at a bend.
std::vector<Ring> WidePolylineOutline(const PolylineShape& polyline, double tolerance) {
  std::vector<Ring> rings;
  const auto& vs = polyline.vertices;
  const std::size_t segments = vs.size() < 2 ? 0 : polyline.closed ? vs.size() : vs.size() - 1;
  const int cap = SegmentCap(segments);
  for (std::size_t i = 0; i < segments; ++i) {
    const PolylineVertex& v = vs[i];
    const Vec2 from = v.point;
    const Vec2 to = vs[(i + 1) % vs.size()].point;
    const double sw = SegmentStartWidth(v, polyline.constantWidth);
    const double ew = SegmentEndWidth(v, polyline.constantWidth);
    // Coincident ends have no direction, and their length would be a zero divisor below.
    if ((sw <= 0.0 && ew <= 0.0) || from == to) continue;
    BulgeArc arc;
    if (!ArcOfBulge(from, to, v.bulge, arc)) {
      const Vec2 dir = to - from;
      const Vec2 n = Perp(dir) * (1.0 / Length(dir));
      // Goes out along the left side and back along the right, so the outline does not cross
      // itself.
      rings.push_back(
          {from + n * (0.5 * sw), to + n * (0.5 * ew), to - n * (0.5 * ew), from - n * (0.5 * sw)});
      continue;
    }
    const std::vector<Vec2> centerLine = BulgePoints(from, to, v.bulge, tolerance, cap);
    Ring ring;
    ring.reserve(2 * centerLine.size());
    const std::size_t last = centerLine.size() - 1;
    std::vector<Vec2> inner;
    for (std::size_t k = 0; k <= last; ++k) {
      // The width changes evenly along the arc: from 2 to 4 over four steps it is 3 at k = 2.
      // `last` is at least 1, as BulgePoints returns both ends.
      const double w = sw + (ew - sw) * static_cast<double>(k) / static_cast<double>(last);
      const Vec2 radial = (centerLine[k] - arc.center) * (1.0 / arc.radius);
      ring.push_back(centerLine[k] + radial * (0.5 * w));
      // The inner side stops at the centre; a wider band would otherwise come out on the far side
      // of it.
      inner.push_back(centerLine[k] - radial * std::min(0.5 * w, arc.radius));
    }
    // Walks the inner side backwards to close the band into one loop.
    ring.insert(ring.end(), inner.rbegin(), inner.rend());
    rings.push_back(std::move(ring));
  }
  return rings;
}

Ring TessellateHatchPath(const HatchPath& path, double tolerance) {
  Ring ring;
  if (!path.vertices.empty()) {
    PolylineShape polyline;
    polyline.vertices = path.vertices;
    // A filled boundary must be closed, so path.closed is not consulted here.
    polyline.closed = true;
    ring = TessellatePolyline(polyline, tolerance);
  }
  // Edges are taken in the stored order; a gap between two of them becomes a straight side.
  for (const HatchEdge& edge : path.edges) AppendJoined(ring, TessellateEdge(edge, tolerance));
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  return ring;
}

std::vector<Ring> HatchRings(const HatchShape& hatch, double tolerance) {
  std::vector<Ring> rings;
  for (const HatchPath& path : hatch.paths) {
    Ring ring = TessellateHatchPath(path, tolerance);
    // Fewer than three points enclose no area.
    if (ring.size() >= 3) rings.push_back(std::move(ring));
  }
  return rings;
}

// Draws the pattern as numbered parallel lines, line k passing through base + k·offset. Each line
// is cut where it crosses the rings, the crossings are paired into inside stretches, and the
// dashes are clipped to those. On reaching a limit it returns the segments found so far with
// `capped` set.
PatternSegments HatchPatternSegments(const HatchShape& hatch, const std::vector<Ring>& rings,
                                     std::size_t maxSegments) {
  PatternSegments result;
  Box box;
  for (const Ring& ring : rings) {
    for (const Vec2& p : ring) box.Extend(p);
  }
  if (box.Empty()) return result;
  const double size = std::max(box.maxX - box.minX, box.maxY - box.minY);
  if (!(size > 0.0) || !std::isfinite(size)) return result;
  // Dash steps walked without producing a segment (gaps, dashes outside) are bounded too.
  std::size_t steps = 0;
  const std::size_t maxSteps = 4 * maxSegments + 1024;
  std::vector<double> crossings;

  for (const HatchPatternLine& family : hatch.pattern) {
    const Vec2 d = FromAngle(Radians(family.angle));
    const Vec2 nrm = Perp(d);
    // The part of the offset across the lines is their spacing; the part along them shifts the
    // dashes from line to line. At angle 0 an offset of (0.5, 2) gives spacing 2 and a shift of
    // 0.5.
    const double spacing = Dot(family.offset, nrm);
    double period = 0.0;
    for (double dash : family.dashes) period += std::fabs(dash);
    // Lines or dashes this dense would be almost endless, so the family is left out and the others
    // go on.
    if (std::fabs(spacing) < 1e-9 * size || (!family.dashes.empty() && period < 1e-9 * size)) {
      result.capped = true;
      continue;
    }
    const Vec2 corners[4] = {
        {box.minX, box.minY}, {box.maxX, box.minY}, {box.minX, box.maxY}, {box.maxX, box.maxY}};
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const Vec2& c : corners) {
      const double proj = Dot(c - family.base, nrm) / spacing;
      lo = std::min(lo, proj);
      hi = std::max(hi, proj);
    }
    const double first = std::ceil(lo);
    const double last = std::floor(hi);
    if (!(last >= first)) continue;  // no line of the family meets the rings (or not finite)
    // Beyond 2^53 consecutive line numbers are no longer distinct doubles.
    if (last - first + 1.0 > static_cast<double>(maxSegments) || std::fabs(first) > 0x1p53 ||
        std::fabs(last) > 0x1p53) {
      result.capped = true;
      return result;
    }
    const auto lineCount = static_cast<std::size_t>(last - first) + 1;
    for (std::size_t line = 0; line < lineCount; ++line) {
      const double k = first + static_cast<double>(line);
      const Vec2 origin = family.base + family.offset * k;
      crossings.clear();
      for (const Ring& ring : rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
          const Vec2& a = ring[i];
          const Vec2& b = ring[(i + 1) % ring.size()];
          const double da = Dot(a - origin, nrm);
          const double db = Dot(b - origin, nrm);
          if ((da > 0.0) == (db > 0.0)) continue;  // half-open: a vertex on the line counts once
          // One of da and db is positive and the other is not, so the divisor is not zero. For da
          // = 1 and db = -3 the hit lies a quarter of the way from a to b.
          const Vec2 hit = a + (b - a) * (da / (da - db));
          crossings.push_back(Dot(hit - origin, d));
        }
      }
      std::sort(crossings.begin(), crossings.end());
      // Crossings of all rings are sorted together, so pairing them leaves islands open: an outer
      // ring at 0 and 10 with an inner one at 3 and 7 gives 0 to 3 and 7 to 10.
      for (std::size_t c = 0; c + 1 < crossings.size(); c += 2) {
        const double ta = crossings[c];
        const double tb = crossings[c + 1];
        const auto emit = [&](double t0, double t1) {
          if (result.segments.size() >= maxSegments) {
            result.capped = true;
            return false;
          }
          result.segments.push_back({origin + d * t0, origin + d * t1});
          return true;
        };
        if (family.dashes.empty()) {
          if (!emit(ta, tb)) return result;
          continue;
        }
        // Starts at the last whole period at or before ta, counted from the line's own origin, so
        // dashes stay in phase across islands. For dashes 3, -1 and ta = 9.5 that is 8, and the
        // first dash, 8 to 11, is clipped to 9.5 to 11.
        double pos = std::floor(ta / period) * period;
        for (std::size_t i = 0; pos <= tb; i = (i + 1) % family.dashes.size()) {
          // The count runs on across lines and families, so it bounds the whole call.
          if (++steps > maxSteps) {
            result.capped = true;
            return result;
          }
          const double dash = family.dashes[i];
          if (dash > 0.0) {
            const double s0 = std::max(pos, ta);
            const double s1 = std::min(pos + dash, tb);
            if (s1 > s0 && !emit(s0, s1)) return result;
          } else if (dash == 0.0 && pos >= ta && pos <= tb) {
            if (!emit(pos, pos)) return result;
          }
          // A dot does not advance, but the period was checked above, so each full round does.
          pos += std::fabs(dash);
        }
      }
    }
  }
  return result;
}

std::array<Vec2, 4> SolidOutline(const SolidShape& solid) {
  // In file order the outline of (0,0), (1,0), (0,1), (1,1) would cross itself like a bow tie;
  // swapping the last two gives the square.
  return {XY(solid.corners[0]), XY(solid.corners[1]), XY(solid.corners[3]), XY(solid.corners[2])};
}

Tessellation Tessellate(const Shape& shape, double tolerance) {
  Tessellation out;
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, PointShape>) {
          out.polylines.push_back({XY(s.position)});
        } else if constexpr (std::is_same_v<T, LineShape>) {
          out.polylines.push_back({XY(s.start), XY(s.end)});
        } else if constexpr (std::is_same_v<T, CircleShape>) {
          // Uses the arc rather than TessellateCircle because a stroke needs the closing point
          // that a ring leaves out.
          out.polylines.push_back(TessellateArc(XY(s.center), s.radius, 0.0, 360.0, tolerance));
        } else if constexpr (std::is_same_v<T, ArcShape>) {
          out.polylines.push_back(
              TessellateArc(XY(s.center), s.radius, s.startAngle, s.endAngle, tolerance));
        } else if constexpr (std::is_same_v<T, EllipseShape>) {
          out.polylines.push_back(TessellateEllipse(s, tolerance));
        } else if constexpr (std::is_same_v<T, PolylineShape>) {
          if (IsWide(s)) {
            out.filled = WidePolylineOutline(s, tolerance);
          } else {
            out.polylines.push_back(TessellatePolyline(s, tolerance));
          }
        } else if constexpr (std::is_same_v<T, SplineShape>) {
          out.polylines.push_back(TessellateSpline(s, tolerance));
        } else if constexpr (std::is_same_v<T, SolidShape>) {
          const std::array<Vec2, 4> q = SolidOutline(s);
          out.filled.push_back(Ring(q.begin(), q.end()));
        } else if constexpr (std::is_same_v<T, HatchShape>) {
          std::vector<Ring> rings = HatchRings(s, tolerance);
          if (s.solid) {
            out.filled = std::move(rings);
            // Inner rings of a solid hatch are holes. The overlapping rings of a wide polyline
            // would cancel each other under this rule, so that branch does not set it.
            out.evenOdd = true;
          } else {
            PatternSegments pattern = HatchPatternSegments(s, rings);
            out.patternSegments = std::move(pattern.segments);
            out.capped = pattern.capped;
          }
        } else if constexpr (std::is_same_v<T, TextShape> || std::is_same_v<T, MTextShape> ||
                             std::is_same_v<T, ImageShape> || std::is_same_v<T, InsertShape> ||
                             std::is_same_v<T, std::monostate>) {
          // No strokes: text and images are drawn by the plot front end, inserts are expanded
          // by the drawing tier.
        } else {
          static_assert(kUnhandledShape<T>, "every shape kind needs its case in Tessellate");
        }
      },
      shape);
  // A polyline without vertices or a spline without points leaves an empty entry; removing it
  // means each remaining polyline has a first point.
  std::erase_if(out.polylines, [](const std::vector<Vec2>& p) { return p.empty(); });
  return out;
}

}  // namespace korvelin::engine::geometry
