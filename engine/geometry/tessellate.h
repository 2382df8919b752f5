// Flattening of curves into polylines and of areas into rings, within a chordal tolerance.
//
// Every curve becomes a run of points whose chords stay within `tolerance` of the true curve.
// Counts are bounded: a single curve gets at most kMaxSegmentsPerCurve segments (the tolerance
// is loosened rather than the cap exceeded), a fit-point spline with more fit points than that
// becomes the polyline through them, the arc segments of one polyline share 2^20 points, and
// hatch pattern generation stops at its cap and says so. These
// are geometry helpers for the plot front end and for extents of splines; they do no clipping to
// a window and know nothing of colour or lineweight. Pure functions: any thread.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/geometry/shapes.h"

namespace korvelin::engine::geometry {

inline constexpr int kMaxSegmentsPerCurve = 4096;
// Default cap on the segments one hatch's pattern may produce.
inline constexpr std::size_t kMaxPatternSegments = 200000;

using Ring = std::vector<Vec2>;  // a closed polygon; the last point is not repeated

// The counterclockwise arc from startDegrees to endDegrees (a full circle when they differ by
// 360 or more; equal angles give the single point twice), start and end points included.
std::vector<Vec2> TessellateArc(const Vec2& center, double radius, double startDegrees,
                                double endDegrees, double tolerance);

// A circle as a ring starting at angle 0, counterclockwise.
Ring TessellateCircle(const Vec2& center, double radius, double tolerance);

// An ellipse or elliptical arc, start and end points included (a full ellipse repeats its
// first point at the end).
std::vector<Vec2> TessellateEllipse(const EllipseShape& ellipse, double tolerance);

// A spline: the NURBS curve of its control points, knots and weights (uniform clamped knots are
// made up when the knot vector does not fit), or, without control points, a centripetal
// Catmull-Rom curve through the fit points. Empty when there is nothing to draw; a closed
// spline repeats its first point.
std::vector<Vec2> TessellateSpline(const SplineShape& spline, double tolerance);

// The segment from `from` to `to` with `bulge`, both ends included.
std::vector<Vec2> TessellateBulge(const Vec2& from, const Vec2& to, double bulge, double tolerance);

// The center line of a polyline with its arc segments flattened; a closed polyline repeats its
// first point at the end.
std::vector<Vec2> TessellatePolyline(const PolylineShape& polyline, double tolerance);

// True when any segment of the polyline has a width (constant or per vertex).
bool IsWide(const PolylineShape& polyline);

// The filled outline of a wide polyline: one ring per segment (a quadrilateral for a straight
// segment, a band for an arc segment), widths interpolated along the segment. Each ring is to be
// filled on its own (they overlap at the joints). Empty when the polyline has no width.
std::vector<Ring> WidePolylineOutline(const PolylineShape& polyline, double tolerance);

// A hatch boundary path as one closed ring.
Ring TessellateHatchPath(const HatchPath& path, double tolerance);

// All boundary paths of a hatch, for filling with the even-odd rule.
std::vector<Ring> HatchRings(const HatchShape& hatch, double tolerance);

struct Segment {
  Vec2 from;
  Vec2 to;  // equal to `from` for a dot
};

struct PatternSegments {
  std::vector<Segment> segments;
  bool capped = false;  // true when generation stopped at the cap; the pattern is incomplete
};

// The hatch's pattern lines clipped to `rings` (even-odd): every line of each family
// base + k·offset is cut by the rings and its dashes laid from the family's base point.
// A family whose lines are closer than 1e-9 of the rings' size, or that would need more lines
// than the cap allows, is cut short with `capped` set.
PatternSegments HatchPatternSegments(const HatchShape& hatch, const std::vector<Ring>& rings,
                                     std::size_t maxSegments = kMaxPatternSegments);

// The four corners of a SOLID/TRACE in drawing order 0, 1, 3, 2 (a triangle when the last two
// corners coincide repeats that point).
std::array<Vec2, 4> SolidOutline(const SolidShape& solid);

// What a curve-like shape draws as: open or closed polylines and filled rings.
struct Tessellation {
  std::vector<std::vector<Vec2>> polylines;  // stroked
  std::vector<Ring> filled;                  // filled (wide polylines, solids, solid hatches)
  bool evenOdd = false;                      // fill `filled` as one even-odd area (hatches)
  std::vector<Segment> patternSegments;      // hatch pattern strokes
  bool capped = false;                       // pattern generation hit its cap
};

// Points, lines, circles, arcs, ellipses, polylines, splines, solids and hatches; texts, MTEXT,
// images and inserts give an empty result (the plot front end draws those itself). A point is
// a one-point polyline.
Tessellation Tessellate(const Shape& shape, double tolerance);

}  // namespace korvelin::engine::geometry
