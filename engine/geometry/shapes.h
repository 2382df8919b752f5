// The geometry of drawing entities as plain values, independent of any file format.
//
// The DXF drawing tier decodes each entity into one of these shapes; extents, window selection
// and the plot front end work on them. Coordinates are world coordinates in drawing units; angles
// are in degrees, counterclockwise, unless a field says radians. A block reference is a Shape too
// (InsertShape), but expanding it needs the drawing's blocks, so the drawing tier does that with
// the transforms of transform.h. Values only: no references into a drawing, safe to copy and to
// use from any thread.
#pragma once

#include <array>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace korvelin::engine::fonts {
class Face;
}

namespace korvelin::engine::geometry {

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// An axis-parallel box; a new box is empty (min above max) until extended.
struct Box {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  bool Empty() const { return minX > maxX || minY > maxY; }
  void Extend(double x, double y) {
    if (x < minX) minX = x;
    if (y < minY) minY = y;
    if (x > maxX) maxX = x;
    if (y > maxY) maxY = y;
  }
  void Extend(const Vec2& p) { Extend(p.x, p.y); }
  void Extend(const Vec3& p) { Extend(p.x, p.y); }
  void Extend(const Box& b) {
    if (!b.Empty()) {
      Extend(b.minX, b.minY);
      Extend(b.maxX, b.maxY);
    }
  }
  // True when `inner` lies entirely inside this box; touching the edge counts as inside.
  bool Contains(const Box& inner) const {
    return !inner.Empty() && inner.minX >= minX && inner.maxX <= maxX && inner.minY >= minY &&
           inner.maxY <= maxY;
  }
  bool Intersects(const Box& other) const {
    return !Empty() && !other.Empty() && other.minX <= maxX && other.maxX >= minX &&
           other.minY <= maxY && other.maxY >= minY;
  }
};

struct PointShape {
  Vec3 position;
};

struct LineShape {
  Vec3 start;
  Vec3 end;
};

struct CircleShape {
  Vec3 center;
  double radius = 0.0;
};

struct ArcShape {
  Vec3 center;
  double radius = 0.0;
  double startAngle = 0.0;  // degrees
  double endAngle = 360.0;  // degrees, counterclockwise from startAngle
};

struct EllipseShape {
  Vec3 center;
  Vec3 majorAxis;                       // relative to the center
  double ratio = 1.0;                   // minor / major
  double startParam = 0.0;              // radians
  double endParam = 6.283185307179586;  // radians
};

struct PolylineVertex {
  Vec2 point;
  double bulge = 0.0;  // tan(theta / 4) of the segment to the next vertex; > 0 counterclockwise
  double startWidth = 0.0;
  double endWidth = 0.0;
};

// LWPOLYLINE and 2D/3D POLYLINE (a 3D polyline keeps its z in `elevations`, else empty).
struct PolylineShape {
  std::vector<PolylineVertex> vertices;
  bool closed = false;
  double constantWidth = 0.0;
  double elevation = 0.0;
};

struct SplineShape {
  int degree = 3;
  bool closed = false;
  bool rational = false;
  std::vector<double> knots;
  std::vector<Vec3> controlPoints;
  std::vector<double> weights;  // empty, or one per control point
  std::vector<Vec3> fitPoints;  // used when there are no control points
};

// SOLID and TRACE: corners in file order (10, 11, 12, 13); drawn 0 -> 1 -> 3 -> 2.
struct SolidShape {
  std::array<Vec3, 4> corners;
};

struct HatchEdge {
  enum class Kind { kLine, kArc, kEllipse, kSpline };
  Kind kind = Kind::kLine;
  Vec2 start, end;      // kLine
  Vec2 center;          // kArc, kEllipse
  double radius = 0.0;  // kArc
  Vec2 majorAxis;       // kEllipse, relative to the center
  double ratio = 1.0;   // kEllipse
  // kArc: angles, kEllipse: parameters, both in degrees and as the file holds them (50, 51).
  // For a clockwise edge (73 = 0) the file holds 360 − angle, so the edge runs clockwise from
  // the angle −startAngle to −endAngle; the geometry functions undo this.
  double startAngle = 0.0;
  double endAngle = 360.0;
  bool counterclockwise = true;  // kArc, kEllipse
  SplineShape spline;            // kSpline
};

struct HatchPath {
  // A polyline path has vertices (with bulges); an edge path has edges.
  std::vector<PolylineVertex> vertices;
  bool closed = true;
  std::vector<HatchEdge> edges;
};

struct HatchPatternLine {
  double angle = 0.0;  // degrees
  Vec2 base;
  Vec2 offset;
  std::vector<double> dashes;  // > 0 dash, < 0 gap, 0 dot; empty = continuous
};

struct HatchShape {
  bool solid = false;
  std::vector<HatchPath> paths;
  std::vector<HatchPatternLine> pattern;  // already scaled and rotated
};

// TEXT, ATTRIB and ATTDEF.
struct TextShape {
  std::string text;  // UTF-8, special codes (%%d ...) already replaced
  Vec3 insert;       // group 10
  Vec3 alignPoint;   // group 11
  bool hasAlignPoint = false;
  double height = 1.0;
  double widthFactor = 1.0;
  double rotation = 0.0;            // degrees
  double oblique = 0.0;             // degrees
  int horizontalJustification = 0;  // 72: 0 left, 1 center, 2 right, 3 aligned, 4 middle, 5 fit
  int verticalJustification = 0;    // 73 (74 for attributes): 0 baseline, 1 bottom, 2 mid, 3 top
  bool backward = false;            // 71 bit 2
  bool upsideDown = false;          // 71 bit 4
  std::string style;
  // The style's font as the drawing resolved it (faces live for the whole process); nullptr
  // measures with the standard style's font.
  const fonts::Face* font = nullptr;
};

// MTEXT. The text keeps its inline format codes; measuring strips them.
struct MTextShape {
  std::string text;  // UTF-8, inline codes included
  Vec3 insert;
  double height = 1.0;             // character height (40)
  double referenceWidth = 0.0;     // 41; 0 = no wrapping
  int attachment = 1;              // 71: 1 top-left ... 9 bottom-right
  double rotation = 0.0;           // degrees (from 50, or from the 11 direction when present)
  double lineSpacingFactor = 1.0;  // 44
  std::string style;
  const fonts::Face* font = nullptr;  // as for TextShape; inline font changes resolve their own
  // Seen from behind (an extrusion pointing away from the viewer, or in a mirrored block
  // reference): the block's y axis is turned over, so its lines run from the top the other way
  // and its glyphs stand mirrored.
  bool mirrored = false;
};

// IMAGE: the outer lower-left corner and the pixel vectors.
struct ImageShape {
  Vec3 insert;
  Vec3 u;  // one pixel along the bottom edge
  Vec3 v;  // one pixel along the left edge
  double pixelsU = 0.0;
  double pixelsV = 0.0;
  std::string path;  // file of the image definition, if known
};

// INSERT (and the block of a DIMENSION): expanded by the drawing tier.
struct InsertShape {
  std::string blockName;
  Vec3 insert;
  Vec3 scale{1.0, 1.0, 1.0};
  double rotation = 0.0;  // degrees
  int columns = 1;
  int rows = 1;
  double columnSpacing = 0.0;
  double rowSpacing = 0.0;
};

#ifdef KORVELIN_UNCOVERED_SHAPE_KIND
// Only in the build check that proves every visitor over Shape lists every kind.
struct UncoveredShape {};
#define KORVELIN_EXTRA_SHAPE_KINDS , UncoveredShape
#else
#define KORVELIN_EXTRA_SHAPE_KINDS
#endif

// The closed set of shape kinds. Every visitor over it (extents, tessellation, transform) has a
// branch per kind and ends in `static_assert(kUnhandledShape<T>)`, so a kind added here without
// its case in each of them does not build.
using Shape =
    std::variant<std::monostate, PointShape, LineShape, CircleShape, ArcShape, EllipseShape,
                 PolylineShape, SplineShape, SolidShape, HatchShape, TextShape, MTextShape,
                 ImageShape, InsertShape KORVELIN_EXTRA_SHAPE_KINDS>;

// False for every type: the last branch of a visitor over Shape, reached only by a kind that has
// no branch of its own.
template <class T>
inline constexpr bool kUnhandledShape = false;

}  // namespace korvelin::engine::geometry
