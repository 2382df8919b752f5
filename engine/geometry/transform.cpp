/*
 * Builds 2D affine maps, such as block placement, array cells and the frames of tilted object
 * planes, and carries drawing shapes through them. `Transformed` is the entry for shapes: it picks
 * a branch by shape kind and hands the harder kinds to the file-local `Map…` helpers. Those
 * helpers choose between two routes by asking the map whether it is a similarity: if so, arcs and
 * circles keep their kind and only move, turn and scale; if not, they become ellipses, and bulged
 * polyline segments become short chords. Mirroring is tracked apart from scale, because it
 * reverses the sense of arcs, bulges and hatch edges and turns text over. The functions share no
 * mutable state, so order matters only in how maps are composed.
 */
#include "engine/geometry/transform.h"

#include <cmath>
#include <type_traits>

#include "engine/geometry/curve_math.h"
#include "engine/geometry/tessellate.h"

namespace korvelin::engine::geometry {

using namespace detail;

// The six values are a, b, c, d, e, f. (a, b) is the image of the x unit vector, (c, d) that of
// the y unit vector, and (e, f) the shift, so the initializers here list the matrix by columns,
// not by rows.
Affine2D Affine2D::Translation(double dx, double dy) { return {1.0, 0.0, 0.0, 1.0, dx, dy}; }

Affine2D Affine2D::Scaling(double sx, double sy) { return {sx, 0.0, 0.0, sy, 0.0, 0.0}; }

Affine2D Affine2D::Rotation(double degrees) {
  // Exact values at the quarter turns keep mirrored and rotated blocks free of 1e-17 noise.
  double cs = 0.0;
  double sn = 0.0;
  const double quarter = degrees / 90.0;
  // The 1e15 bound keeps the cast to `long long` in range. It also sends infinite angles to the
  // trigonometric branch, since infinity equals its own floor; NaN fails the equality test and
  // goes there too.
  if (quarter == std::floor(quarter) && std::fabs(quarter) < 1e15) {
    const long long q = static_cast<long long>(quarter) % 4;
    // The remainder of a negative number is negative in C++, so it is lifted into 0..3: -90
    // degrees gives q = -1, then k = 3, the same table row as 270 degrees.
    const int k = static_cast<int>(q < 0 ? q + 4 : q);
    const double table[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    cs = table[k][0];
    sn = table[k][1];
  } else {
    cs = std::cos(Radians(degrees));
    sn = std::sin(Radians(degrees));
  }
  return {cs, sn, -sn, cs, 0.0, 0.0};
}

Vec2 Affine2D::Apply(const Vec2& p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }

// The map acts in the plane only; z passes through unchanged, so elevations survive any scale or
// mirror.
Vec3 Affine2D::Apply(const Vec3& p) const {
  return {a * p.x + c * p.y + e, b * p.x + d * p.y + f, p.z};
}

// Leaves out the shift (e, f), as directions, offsets and axis vectors must not move with the
// origin.
Vec2 Affine2D::ApplyVector(const Vec2& v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

Vec3 Affine2D::ApplyVector(const Vec3& v) const {
  return {a * v.x + c * v.y, b * v.x + d * v.y, v.z};
}

// Mirrored maps pass as well, so a caller that depends on orientation has to ask `Mirrors()`
// separately. The tolerance is relative to the longer squared column, which makes the answer
// independent of drawing scale.
bool Affine2D::IsSimilarity(double relTolerance) const {
  // Similar when the columns are equally long and orthogonal.
  const double l1 = a * a + b * b;
  const double l2 = c * c + d * d;
  const double scale = std::max(l1, l2);
  // A map that collapses everything to a point has equal, orthogonal columns but is no similarity.
  // Without this test it would pass the comparison below as 0 <= 0.
  if (scale == 0.0) return false;
  return std::fabs(l1 - l2) <= relTolerance * scale &&
         std::fabs(a * c + b * d) <= relTolerance * scale;
}

// For a non-similar map this is the factor that preserves area, the square root of the absolute
// determinant: scaling by 2 and 8 gives 4. Polyline widths use it, since they hold one number and
// cannot stretch differently by direction.
double Affine2D::UniformScale() const {
  if (IsSimilarity()) return std::hypot(a, b);
  return std::sqrt(std::fabs(Determinant()));
}

// Gives nothing for a map that flattens the plane to a line or a point, or whose determinant is
// not finite; callers must handle the empty result.
std::optional<Affine2D> Affine2D::Inverse() const {
  const double det = Determinant();
  if (!std::isfinite(det) || std::fabs(det) < 1e-300) return std::nullopt;
  const double ia = d / det;
  const double ib = -b / det;
  const double ic = -c / det;
  const double id = a / det;
  // The shift of the inverse is the original shift sent through the inverted linear part and
  // negated, so that (e, f) maps back to the origin.
  return Affine2D{ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

// The result applies `i` first and `o` second. The order matters: a shift followed by a rotation
// is not the same map as the rotation followed by the shift.
Affine2D Compose(const Affine2D& o, const Affine2D& i) {
  return {o.a * i.a + o.c * i.b, o.b * i.a + o.d * i.b,       o.a * i.c + o.c * i.d,
          o.b * i.c + o.d * i.d, o.a * i.e + o.c * i.f + o.e, o.b * i.e + o.d * i.f + o.f};
}

Affine2D BlockTransform(const Vec2& insertPoint, double scaleX, double scaleY,
                        double rotationDegrees, const Vec2& basePoint) {
  // Read from the innermost step outward: the base point goes to the origin, then scale, rotation
  // and the move to the insertion point. With base (1, 0), scale 2, rotation 90 and insertion (10,
  // 0), the block point (2, 0) becomes (1, 0), (2, 0), (0, 2) and finally (10, 2).
  Affine2D xf = Compose(Affine2D::Rotation(rotationDegrees), Affine2D::Scaling(scaleX, scaleY));
  xf = Compose(xf, Affine2D::Translation(-basePoint.x, -basePoint.y));
  return Compose(Affine2D::Translation(insertPoint.x, insertPoint.y), xf);
}

Affine2D BlockTransform(const InsertShape& insert, const Vec2& basePoint) {
  return BlockTransform(XY(insert.insert), insert.scale.x, insert.scale.y, insert.rotation,
                        basePoint);
}

Affine2D ArrayCellTransform(const InsertShape& insert, const Vec2& basePoint, int column, int row) {
  // The cell offset turns with the insert but is not multiplied by its scale, so spacings are in
  // the units of the surrounding drawing. At rotation 90 with column spacing 5, column 2 is
  // shifted by (0, 10). Column 0, row 0 gives the plain block transform.
  const Vec2 offset =
      Affine2D::Rotation(insert.rotation)
          .ApplyVector(Vec2{column * insert.columnSpacing, row * insert.rowSpacing});
  return Compose(Affine2D::Translation(offset.x, offset.y), BlockTransform(insert, basePoint));
}

namespace {

Vec3 Cross3(const Vec3& u, const Vec3& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// `v` made unit; nothing when it has no length or is not finite.
std::optional<Vec3> Unit(const Vec3& v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The length is also not finite when the squares overflow, so huge but finite components count
  // as having no direction.
  if (!std::isfinite(length) || length <= 0.0) return std::nullopt;
  return Vec3{v.x / length, v.y / length, v.z / length};
}

}  // namespace

// The DXF arbitrary axis algorithm: a normal alone fixes the x and y axes of the object plane, and
// files rely on this exact choice. For (0, 0, -1) it gives x = (-1, 0, 0) and y = (0, 1, 0). An
// extrusion without a direction returns the default axes.
ObjectAxes ArbitraryAxes(const Vec3& extrusion) {
  ObjectAxes axes;
  const std::optional<Vec3> n = Unit(extrusion);
  if (!n) return axes;
  constexpr double kNearZ = 1.0 / 64.0;
  // The helper switches from world Z to world Y close to the Z direction, where a cross product
  // with Z would be nearly zero and its direction unstable. Changing the 1/64 limit would rotate
  // the object planes of normals near it.
  const Vec3 helper = std::fabs(n->x) < kNearZ && std::fabs(n->y) < kNearZ ? Vec3{0.0, 1.0, 0.0}
                                                                           : Vec3{0.0, 0.0, 1.0};
  axes.normal = *n;
  axes.x = Unit(Cross3(helper, *n)).value_or(Vec3{1.0, 0.0, 0.0});
  axes.y = Unit(Cross3(*n, axes.x)).value_or(Vec3{0.0, 1.0, 0.0});
  return axes;
}

// An extrusion with no usable direction counts as the world direction, so its coordinates are
// taken as they stand. The comparison with zero is exact: a slightly tilted normal goes through
// the full axis computation.
bool IsWorldExtrusion(const Vec3& extrusion) {
  const std::optional<Vec3> n = Unit(extrusion);
  return !n || (n->x == 0.0 && n->y == 0.0 && n->z > 0.0);
}

// Projects the object plane onto world XY, dropping world z. The elevation runs along the normal,
// so on a tilted plane it also shifts x and y. For the extrusion (0, 0, -1) the point (3, 2) lands
// on (-3, 2).
Affine2D ObjectToWorld(const Vec3& extrusion, double elevation) {
  if (IsWorldExtrusion(extrusion)) return Affine2D{};
  const ObjectAxes axes = ArbitraryAxes(extrusion);
  const double z = std::isfinite(elevation) ? elevation : 0.0;
  return {axes.x.x, axes.x.y, axes.y.x, axes.y.y, axes.normal.x * z, axes.normal.y * z};
}

// The full 3D counterpart of `ObjectToWorld`: here p.z is the distance along the normal, and the
// world z is kept.
Vec3 ObjectPointToWorld(const Vec3& extrusion, const Vec3& p) {
  if (IsWorldExtrusion(extrusion)) return p;
  const ObjectAxes axes = ArbitraryAxes(extrusion);
  return {p.x * axes.x.x + p.y * axes.y.x + p.z * axes.normal.x,
          p.x * axes.x.y + p.y * axes.y.y + p.z * axes.normal.y,
          p.x * axes.x.z + p.y * axes.y.z + p.z * axes.normal.z};
}

Affine2D PlaneFrameToWorld(const Vec3& origin, const Vec3& xAxis, const Vec3& extrusion) {
  const ObjectAxes axes = ArbitraryAxes(extrusion);
  // A zero or non-finite x axis falls back to the arbitrary axis of the plane. The y axis falls
  // back likewise when x is parallel to the normal and the cross product vanishes. The origin is
  // used as world coordinates, without conversion.
  const Vec3 x = Unit(xAxis).value_or(axes.x);
  const Vec3 y = Unit(Cross3(axes.normal, x)).value_or(axes.y);
  return {x.x, x.y, y.x, y.y, origin.x, origin.y};
}

namespace {

struct MappedEllipse {
  Vec2 center;
  Vec2 major;
  double ratio = 1.0;
  double start = 0.0;  // radians, counterclockwise range
  double end = kTwoPi;
};

// The image of center + M cos t + m sin t, t in the counterclockwise range [start, end], under
// xf, in the canonical form (minor axis a counterclockwise quarter turn from the major axis).
MappedEllipse MapEllipse(const Vec2& center, const Vec2& major, double ratio, double start,
                         double end, const Affine2D& xf) {
  // Decided before the range is shifted and reversed below, where rounding could turn a full
  // ellipse into one just short of closing.
  const bool full = SweepRadians(start, end) >= kTwoPi;
  // The image is center + u cos t + v sin t, but u and v need no longer be perpendicular, so they
  // cannot serve directly as the axes.
  const Vec2 u = xf.ApplyVector(major);
  const Vec2 v = xf.ApplyVector(MinorAxis(major, ratio));
  // The principal axes of the conjugate semi-diameters u, v lie at parameter t0.
  const double t0 = 0.5 * std::atan2(2.0 * Dot(u, v), Dot(u, u) - Dot(v, v));
  // Shifting the parameter by t0 turns u and v into perpendicular p and q without changing the
  // curve. A unit circle scaled by (1, 2) has u = (1, 0) and v = (0, 2), so t0 is a quarter turn,
  // p = (0, 2), q = (-1, 0) and the ratio is 0.5.
  Vec2 p = u * std::cos(t0) + v * std::sin(t0);
  Vec2 q = u * -std::sin(t0) + v * std::cos(t0);
  double shift = t0;  // new parameter = old parameter - shift
  // Keeps the major axis the longer one, so the ratio stays at most 1. Using q and -p as the new
  // pair is a quarter turn of the parameter, hence the matching addition to `shift`; the traced
  // points stay the same.
  if (Length(q) > Length(p)) {
    const Vec2 oldP = p;
    p = q;
    q = oldP * -1.0;
    shift += kPi / 2.0;
  }
  double s0 = start - shift;
  double s1 = end - shift;
  // The result stores only a ratio, not the minor axis, so a clockwise q would be lost. Negating
  // the parameter makes up for it, and swapping the ends keeps the range ascending: [0.5, 1]
  // becomes [-1, -0.5].
  if (Cross(p, q) < 0.0) {
    // The image runs clockwise: reverse the parameter so the minor axis turns counterclockwise.
    const double n0 = -s1;
    s1 = -s0;
    s0 = n0;
  }
  MappedEllipse out;
  out.center = xf.Apply(center);
  out.major = p;
  const double lp = Length(p);
  // When the map shrinks the ellipse to a point there is no ratio to compute, and 1 avoids
  // dividing by zero.
  out.ratio = lp > 0.0 ? Length(q) / lp : 1.0;
  if (full) {
    out.start = 0.0;
    out.end = kTwoPi;
  } else {
    out.start = s0;
    out.end = s1;
  }
  return out;
}

// Maps a counterclockwise angle range (radians) of a circle under a similarity.
void MapArcRange(const Affine2D& xf, double& start, double& end) {
  // The direction in which the x axis lands. A plain similarity sends angle φ to theta + φ, a
  // mirrored one to theta - φ. That reverses the order, so the ends change places: under a scale
  // of (-1, 1), theta is 180 degrees and the arc 0..90 becomes 90..180.
  const double theta = std::atan2(xf.b, xf.a);
  if (xf.Mirrors()) {
    const double s = theta - end;
    end = theta - start;
    start = s;
  } else {
    start += theta;
    end += theta;
  }
}

EllipseShape ToEllipseShape(const MappedEllipse& m, double z) {
  EllipseShape out;
  out.center = {m.center.x, m.center.y, z};
  out.majorAxis = {m.major.x, m.major.y, 0.0};
  out.ratio = m.ratio;
  out.startParam = m.start;
  out.endParam = m.end;
  return out;
}

std::vector<PolylineVertex> MapVertices(const std::vector<PolylineVertex>& vertices, bool closed,
                                        const Affine2D& xf, double tolerance) {
  std::vector<PolylineVertex> out;
  const bool similar = xf.IsSimilarity();
  const double widthScale = xf.UniformScale();
  // The sign of a bulge tells to which side the arc bends, and a mirror swaps the sides. Its size
  // depends only on the arc's included angle, so a similarity leaves it alone.
  const double bulgeSign = xf.Mirrors() ? -1.0 : 1.0;
  out.reserve(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const PolylineVertex& vx = vertices[i];
    PolylineVertex mapped{xf.Apply(vx.point), vx.bulge * bulgeSign, vx.startWidth * widthScale,
                          vx.endWidth * widthScale};
    // The last vertex of an open polyline starts no segment, so its bulge is carried over and not
    // flattened.
    const bool hasNext = i + 1 < vertices.size() || closed;
    if (similar || vx.bulge == 0.0 || !hasNext) {
      out.push_back(mapped);
      continue;
    }
    // An arc segment under a non-uniform map is an elliptical arc: flatten it.
    const PolylineVertex& next = vertices[(i + 1) % vertices.size()];
    // Chords are cut before the points are mapped, so the tolerance is measured in the units of
    // the source shape, not of the result.
    const std::vector<Vec2> points = TessellateBulge(vx.point, next.point, vx.bulge, tolerance);
    const std::size_t n = points.size() - 1;  // the tessellation holds both ends
    const double w = vx.endWidth - vx.startWidth;
    // Stops before the final point because the next vertex adds it itself; including it would
    // double that vertex. Widths are interpolated along the chords: 0 to 4 over four chords gives
    // 0..1, 1..2, 2..3 and 3..4.
    for (std::size_t k = 0; k < n; ++k) {
      const double t0 = static_cast<double>(k) / static_cast<double>(n);
      const double t1 = static_cast<double>(k + 1) / static_cast<double>(n);
      out.push_back({xf.Apply(points[k]), 0.0, (vx.startWidth + w * t0) * widthScale,
                     (vx.startWidth + w * t1) * widthScale});
    }
  }
  return out;
}

// Converts the file form of a hatch arc/ellipse edge's range to a counterclockwise range in
// radians, and back.
void EdgeRangeToCcw(const HatchEdge& edge, double& start, double& end) {
  // A clockwise edge stores its angles measured clockwise, so they are negated and swapped: 30..90
  // clockwise is the counterclockwise range 270..330. `CcwRangeToEdge` undoes this with the same
  // subtraction.
  if (edge.counterclockwise) {
    start = Radians(edge.startAngle);
    end = Radians(edge.endAngle);
  } else {
    start = Radians(360.0 - edge.endAngle);
    end = Radians(360.0 - edge.startAngle);
  }
}

void CcwRangeToEdge(double start, double end, bool counterclockwise, HatchEdge& edge) {
  const bool full = SweepRadians(start, end) >= kTwoPi;
  double s = Degrees(start);
  // A full turn is written as exactly 360 degrees past the start, so converting from radians
  // cannot leave a gap in a closed edge.
  double e = full ? s + 360.0 : s + Degrees(SweepRadians(start, end));
  edge.counterclockwise = counterclockwise;
  if (counterclockwise) {
    edge.startAngle = s;
    edge.endAngle = e;
  } else {
    edge.startAngle = 360.0 - e;
    edge.endAngle = 360.0 - s;
  }
}

HatchEdge MapEdge(const HatchEdge& edge, const Affine2D& xf) {
  HatchEdge out = edge;
  switch (edge.kind) {
    case HatchEdge::Kind::kLine:
      out.start = xf.Apply(edge.start);
      out.end = xf.Apply(edge.end);
      break;
    case HatchEdge::Kind::kArc: {
      double s = 0.0;
      double e = 0.0;
      EdgeRangeToCcw(edge, s, e);
      // A mirror reverses the direction in which the edge is travelled. Flipping the flag keeps
      // its start and end in order, so it still joins its neighbours in the path.
      const bool ccw = edge.counterclockwise != xf.Mirrors();
      if (xf.IsSimilarity()) {
        out.center = xf.Apply(edge.center);
        out.radius = edge.radius * xf.UniformScale();
        MapArcRange(xf, s, e);
        CcwRangeToEdge(s, e, ccw, out);
      } else {
        const MappedEllipse m = MapEllipse(edge.center, Vec2{edge.radius, 0.0}, 1.0, s, e, xf);
        // The copy still says arc at this point; the kind must change together with the axis and
        // ratio, or readers would take the edge for a circle.
        out.kind = HatchEdge::Kind::kEllipse;
        out.center = m.center;
        out.majorAxis = m.major;
        out.ratio = m.ratio;
        out.radius = 0.0;
        CcwRangeToEdge(m.start, m.end, ccw, out);
      }
      break;
    }
    case HatchEdge::Kind::kEllipse: {
      double s = 0.0;
      double e = 0.0;
      EdgeRangeToCcw(edge, s, e);
      const MappedEllipse m = MapEllipse(edge.center, edge.majorAxis, edge.ratio, s, e, xf);
      out.center = m.center;
      out.majorAxis = m.major;
      out.ratio = m.ratio;
      CcwRangeToEdge(m.start, m.end, edge.counterclockwise != xf.Mirrors(), out);
      break;
    }
    case HatchEdge::Kind::kSpline:
      // A spline is an affine combination of its control points, so mapping the points maps the
      // curve exactly, even under a non-uniform scale.
      for (Vec3& p : out.spline.controlPoints) p = xf.Apply(p);
      for (Vec3& p : out.spline.fitPoints) p = xf.Apply(p);
      break;
  }
  return out;
}

// Rebuilds the text's parameters from the images of two vectors, the baseline direction and the
// upright stroke of a glyph, so a stretch or shear ends up in height, width factor and oblique
// angle.
TextShape MapText(const TextShape& text, const Affine2D& xf) {
  TextShape out = text;
  out.insert = xf.Apply(text.insert);
  out.alignPoint = xf.Apply(text.alignPoint);
  double r = Radians(text.rotation);
  const int hj = text.horizontalJustification;
  const Vec2 baseline = XY(text.alignPoint) - XY(text.insert);
  if ((hj == 3 || hj == 5) && text.hasAlignPoint && Length(baseline) > 0.0) {
    r = std::atan2(baseline.y, baseline.x);  // aligned and fit text run along their two points
  }
  const Vec2 e1 = FromAngle(r);
  const Vec2 e2 = Perp(e1);
  const Vec2 along = xf.ApplyVector(e1);
  const double alongLength = Length(along);
  // The baseline has collapsed, leaving no direction to measure: the points are moved but the
  // rotation and sizes stay as they were.
  if (alongLength <= 0.0) return out;
  // The rendered up vector of a glyph: its slant mirrors with `backward`, its direction turns
  // with `upsideDown` (see TextLineCorners).
  const double sigmaX = text.backward ? -1.0 : 1.0;
  const double sigmaY = text.upsideDown ? -1.0 : 1.0;
  const Vec2 up =
      xf.ApplyVector((e1 * (sigmaX * std::tan(Radians(text.oblique))) + e2 * sigmaY) * text.height);
  const Vec2 xHat = along * (1.0 / alongLength);
  const Vec2 nHat = Perp(xHat);
  // Splits the mapped stroke into its lean along the new baseline and its rise across it. The rise
  // gives the height, and the lean over the rise gives the oblique angle.
  const double slant = Dot(up, xHat);
  const double k = Dot(up, nHat);
  out.rotation = Degrees(std::atan2(along.y, along.x));
  const double h = std::fabs(k);
  if (h <= 0.0) return out;
  out.height = h;
  // A negative rise means the glyphs hang below their new baseline. A mirror is therefore
  // expressed through `upsideDown` and the rotation, while `backward` keeps its value.
  out.upsideDown = k < 0.0;
  out.oblique = Degrees(std::atan(sigmaX * slant / h));
  // Glyph width follows height times width factor, so the factor must cancel the change in height.
  // Height 3 and factor 1 scaled by (2, 1) keep height 3 and get factor 2.
  out.widthFactor = text.widthFactor * text.height * alongLength / h;
  return out;
}

MTextShape MapMText(const MTextShape& text, const Affine2D& xf) {
  MTextShape out = text;
  out.insert = xf.Apply(text.insert);
  const Vec2 e1 = FromAngle(Radians(text.rotation));
  const Vec2 along = xf.ApplyVector(e1);
  const double alongLength = Length(along);
  if (alongLength <= 0.0) return out;
  const Vec2 nHat = Perp(along * (1.0 / alongLength));
  out.rotation = Degrees(std::atan2(along.y, along.x));
  // Height takes the scale across the baseline and the reference width the scale along it:
  // unrotated text scaled by (2, 3) becomes three times as high and wraps at twice the width.
  out.height = text.height * std::fabs(Dot(xf.ApplyVector(Perp(e1)), nHat));
  out.referenceWidth = text.referenceWidth * alongLength;
  // A mirror turns the block over, as it does every other entity of a mirrored block.
  out.mirrored = text.mirrored != xf.Mirrors();
  return out;
}

InsertShape MapInsert(const InsertShape& insert, const Affine2D& xf) {
  InsertShape out = insert;
  out.insert = xf.Apply(insert.insert);
  // The insertion point is mapped separately, so only the linear part of this product is read
  // below, as the images of the block's own x and y axes.
  const Affine2D local = Compose(xf, Compose(Affine2D::Rotation(insert.rotation),
                                             Affine2D::Scaling(insert.scale.x, insert.scale.y)));
  const Vec2 col1{local.a, local.b};
  const Vec2 col2{local.c, local.d};
  const double l1 = Length(col1);
  if (l1 > 0.0) {
    out.rotation = Degrees(std::atan2(col1.y, col1.x));
    out.scale.x = l1;
    // Dividing the signed area by the x length gives the y scale across the new x axis, negative
    // for a mirrored result. An unrotated insert of scale (1, 1) under (-1, 1) becomes rotation
    // 180 with scale (1, -1), which is the same map.
    out.scale.y = Cross(col1, col2) / l1;
  }
  const Affine2D grid = Compose(xf, Affine2D::Rotation(insert.rotation));
  out.columnSpacing = insert.columnSpacing * Length(grid.ApplyVector(Vec2{1.0, 0.0}));
  out.rowSpacing = insert.rowSpacing * Length(grid.ApplyVector(Vec2{0.0, 1.0}));
  return out;
}

}  // namespace

// `flattenTolerance` matters only for bulged segments of polylines and hatch paths under a map
// that is not a similarity; the other conversions are exact in form and ignore it.
Shape Transformed(const Shape& shape, const Affine2D& xf, double flattenTolerance) {
  return std::visit(
      [&](const auto& s) -> Shape {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return s;
        } else if constexpr (std::is_same_v<T, PointShape>) {
          return PointShape{xf.Apply(s.position)};
        } else if constexpr (std::is_same_v<T, LineShape>) {
          return LineShape{xf.Apply(s.start), xf.Apply(s.end)};
        } else if constexpr (std::is_same_v<T, CircleShape>) {
          if (xf.IsSimilarity())
            return CircleShape{xf.Apply(s.center), s.radius * xf.UniformScale()};
          // The ellipse is computed in the plane, and the center's z is handed on separately, so
          // the elevation is kept.
          return ToEllipseShape(MapEllipse(XY(s.center), Vec2{s.radius, 0.0}, 1.0, 0.0, kTwoPi, xf),
                                s.center.z);
        } else if constexpr (std::is_same_v<T, ArcShape>) {
          double start = Radians(s.startAngle);
          double end = Radians(s.endAngle);
          const bool full = SweepRadians(start, end) >= kTwoPi;
          if (xf.IsSimilarity()) {
            MapArcRange(xf, start, end);
            ArcShape out{xf.Apply(s.center), s.radius * xf.UniformScale(), Degrees(start),
                         Degrees(end)};
            // Start and end of a full circle are converted separately and could round to slightly
            // less than a turn, or to equal angles; setting the end from the start keeps it
            // closed.
            if (full) out.endAngle = out.startAngle + 360.0;
            return out;
          }
          return ToEllipseShape(MapEllipse(XY(s.center), Vec2{s.radius, 0.0}, 1.0, start,
                                           full ? start + kTwoPi : end, xf),
                                s.center.z);
        } else if constexpr (std::is_same_v<T, EllipseShape>) {
          return ToEllipseShape(
              MapEllipse(XY(s.center), XY(s.majorAxis), s.ratio, s.startParam, s.endParam, xf),
              s.center.z);
        } else if constexpr (std::is_same_v<T, PolylineShape>) {
          PolylineShape out = s;
          const double widthScale = xf.UniformScale();
          out.vertices = MapVertices(s.vertices, s.closed, xf, flattenTolerance);
          out.constantWidth = s.constantWidth * widthScale;
          return out;
        } else if constexpr (std::is_same_v<T, SplineShape>) {
          SplineShape out = s;
          for (Vec3& p : out.controlPoints) p = xf.Apply(p);
          for (Vec3& p : out.fitPoints) p = xf.Apply(p);
          return out;
        } else if constexpr (std::is_same_v<T, SolidShape>) {
          SolidShape out = s;
          for (Vec3& p : out.corners) p = xf.Apply(p);
          return out;
        } else if constexpr (std::is_same_v<T, HatchShape>) {
          HatchShape out = s;
          for (HatchPath& path : out.paths) {
            path.vertices = MapVertices(path.vertices, path.closed, xf, flattenTolerance);
            for (HatchEdge& edge : path.edges) edge = MapEdge(edge, xf);
          }
          for (HatchPatternLine& line : out.pattern) {
            // Pattern lines are mapped by direction: the length of the mapped unit vector is the
            // stretch along that line, and it scales the dashes. Under a scale of (2, 1), dashes
            // of a horizontal line double while those of a vertical line stay.
            const Vec2 dir = xf.ApplyVector(FromAngle(Radians(line.angle)));
            const double stretch = Length(dir);
            line.angle = Degrees(std::atan2(dir.y, dir.x));
            line.base = xf.Apply(line.base);
            line.offset = xf.ApplyVector(line.offset);
            for (double& dash : line.dashes) dash *= stretch;
          }
          return out;
        } else if constexpr (std::is_same_v<T, TextShape>) {
          return MapText(s, xf);
        } else if constexpr (std::is_same_v<T, MTextShape>) {
          return MapMText(s, xf);
        } else if constexpr (std::is_same_v<T, ImageShape>) {
          ImageShape out = s;
          out.insert = xf.Apply(s.insert);
          out.u = xf.ApplyVector(s.u);
          out.v = xf.ApplyVector(s.v);
          return out;
        } else if constexpr (std::is_same_v<T, InsertShape>) {
          return MapInsert(s, xf);
        } else {
          // The condition depends on `T`, so it is evaluated only when a shape kind reaches this
          // branch. Adding a kind to the variant then stops the build here instead of passing it
          // through untransformed.
          static_assert(kUnhandledShape<T>, "every shape kind needs its case in Transformed");
        }
      },
      shape);
}

}  // namespace korvelin::engine::geometry
