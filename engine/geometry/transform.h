// Two-dimensional affine transforms and the transform of shapes by them.
//
// An Affine2D maps drawing coordinates to drawing coordinates: x' = a·x + c·y + e,
// y' = b·x + d·y + f (a 3x2 matrix, columns (a, b), (c, d), (e, f)). Block references and MINSERT
// cells get theirs from BlockTransform / ArrayCellTransform; `Transformed` carries any shape
// through one. z values pass through unchanged (the engine works in the XY plane). This is not a
// 3D or OCS transform. Values and pure functions only: safe to use from any thread.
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
// the mapped axes; a mirror is not applied to MTEXT, which stays readable. An InsertShape gets
// its insert point mapped and rotation and scale composed as far as they are representable
// (exact for similarities; the drawing tier should compose Affine2D values for nested blocks).
Shape Transformed(const Shape& shape, const Affine2D& xf, double flattenTolerance = 1e-3);

}  // namespace korvelin::engine::geometry
