// Two-dimensional affine transforms and the transform of shapes by them.
//
// An Affine2D maps drawing coordinates to drawing coordinates: x' = a·x + c·y + e,
// y' = b·x + d·y + f (a 3x2 matrix, columns (a, b), (c, d), (e, f)). Block references and MINSERT
// cells get theirs from BlockTransform / ArrayCellTransform; `Transformed` carries any shape
// through one. z values pass through unchanged (the engine works in the XY plane, seen from
// above). Entities drawn in an object coordinate system (the plane of their extrusion) reach the
// world through ObjectToWorld, the arbitrary-axis rule projected onto that plane. Values and pure
// functions only: safe to use from any thread.
#pragma once

#include <optional>

#include "engine/geometry/shapes.h"

namespace korvelin::engine::geometry {

struct Affine2D {
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
  double e = 0.0;
  double f = 0.0;

  static Affine2D Translation(double dx, double dy);
  static Affine2D Scaling(double sx, double sy);
  static Affine2D Rotation(double degrees);  // counterclockwise about the origin

  Vec2 Apply(const Vec2& p) const;
  Vec3 Apply(const Vec3& p) const;        // z is kept
  Vec2 ApplyVector(const Vec2& v) const;  // the linear part only: no translation
  Vec3 ApplyVector(const Vec3& v) const;
  double Determinant() const { return a * d - b * c; }
  // True when the transform turns the plane over (negative determinant).
  bool Mirrors() const { return Determinant() < 0.0; }
  // True when the transform keeps angles (rotation, uniform scale, mirror, translation), so
  // circles stay circles; `relTolerance` is relative to the scale.
  bool IsSimilarity(double relTolerance = 1e-9) const;
  // The length factor of a similarity; for other transforms sqrt(|det|), the factor of areas.
  double UniformScale() const;
  // The inverse, or nothing when the transform is singular (|det| below 1e-300 or not finite).
  std::optional<Affine2D> Inverse() const;

  friend bool operator==(const Affine2D&, const Affine2D&) = default;
};

// `outer` applied after `inner`: Compose(outer, inner).Apply(p) == outer.Apply(inner.Apply(p)).
Affine2D Compose(const Affine2D& outer, const Affine2D& inner);

// The transform of a block reference: a point p of the block goes to
// insertPoint + Rotate(rotationDegrees) · Scale(scaleX, scaleY) · (p − basePoint).
// A negative scale mirrors the block about its base point's axis.
Affine2D BlockTransform(const Vec2& insertPoint, double scaleX, double scaleY,
                        double rotationDegrees, const Vec2& basePoint);
Affine2D BlockTransform(const InsertShape& insert, const Vec2& basePoint);

// The transform of the cell (column, row), both 0-based, of a MINSERT array: the cell's offset
// (column · columnSpacing, row · rowSpacing) is rotated with the block but not scaled.
Affine2D ArrayCellTransform(const InsertShape& insert, const Vec2& basePoint, int column, int row);

// The axes of the object coordinate system of an entity whose extrusion direction (210) is
// `extrusion`, by the arbitrary-axis rule: `normal` is the extrusion made unit; `x` is
// (0, 1, 0) × normal when the normal lies within 1/64 of the world z axis in both x and y, else
// (0, 0, 1) × normal, made unit; `y` is normal × x. An extrusion of zero length or not finite
// counts as (0, 0, 1).
struct ObjectAxes {
  Vec3 x{1.0, 0.0, 0.0};
  Vec3 y{0.0, 1.0, 0.0};
  Vec3 normal{0.0, 0.0, 1.0};
};
ObjectAxes ArbitraryAxes(const Vec3& extrusion);

// True when `extrusion` makes the object coordinate system the world's: (0, 0, 1) once unit,
// or degenerate.
bool IsWorldExtrusion(const Vec3& extrusion);

// The map of the plane of an object coordinate system onto the world's XY plane, seen from
// above: the point (x, y) at height `elevation` along the normal lies at
// x·Ax + y·Ay + elevation·N. The identity for a world extrusion; a mirror in x for (0, 0, -1).
Affine2D ObjectToWorld(const Vec3& extrusion, double elevation);

// The world point of `p`, given in the object coordinate system of `extrusion`:
// p.x·Ax + p.y·Ay + p.z·N, z included (what ObjectToWorld gives seen from above, with the
// world height). `p` itself for a world extrusion. For the points an entity's host object hands
// out, such as a block reference's insertion point.
Vec3 ObjectPointToWorld(const Vec3& extrusion, const Vec3& p);

// The map of a frame lying in the plane with normal `extrusion` onto the world's XY plane: its
// origin goes to `origin`, its x axis runs along `xAxis` (a world direction, made unit) and its
// y axis along normal × x. For texts whose direction is given in world coordinates (MTEXT).
// A zero or non-finite `xAxis` is taken as the object coordinate system's x axis.
Affine2D PlaneFrameToWorld(const Vec3& origin, const Vec3& xAxis, const Vec3& extrusion);

// The shape carried through `xf`. Exact for points, lines, ellipses, splines, solids, images and
// texts (the text frame's rotation, height, width factor, oblique angle and upside-down flag
// absorb any linear map). Circles and arcs stay circles and arcs under a similarity (a mirrored
// arc keeps its counterclockwise angles) and become ellipses otherwise. Polylines and hatch
// polyline paths keep their bulges under a similarity (negated when mirrored); otherwise their
// arc segments are flattened to chords within `flattenTolerance` (in the shape's own units,
// before the transform) and widths are scaled by UniformScale(). Hatch arc edges become ellipse
// edges under non-similarities; pattern lines are carried along (angle from the mapped
// direction, lengths by the mapped direction's length). Aligned and fit TEXT take their frame
// from their two alignment points.
// MTEXT gets its rotation from the mapped x axis, its height and reference width scaled along
// the mapped axes, and a mirror turns it over (`mirrored`), so that it lies where the glyphs of a
// mirrored block are drawn. An InsertShape gets
// its insert point mapped and rotation and scale composed as far as they are representable
// (exact for similarities; the drawing tier should compose Affine2D values for nested blocks).
Shape Transformed(const Shape& shape, const Affine2D& xf, double flattenTolerance = 1e-3);

}  // namespace korvelin::engine::geometry
