/*
 * Turns the tags of one entity into a geometry shape. Each decoder reads its fields through
 * TagFields; types whose coordinates depend on the extrusion then pass through
 * InObjectCoordinates, while lines, points, ellipses, splines and faces are returned as read.
 * Single fields are looked up by code, but LWPOLYLINE and SPLINE repeat their codes, so those tags
 * are walked in order. No state is kept between calls.
 */
#include "engine/drawing/shape_decoders.h"

#include <cmath>

#include "engine/drawing/entity_decoder.h"
#include "engine/drawing/record_fields.h"
#include "engine/dxf/group_code.h"
#include "engine/geometry/transform.h"

namespace korvelin::engine::drawing {
namespace {

using dxf::TagValue;
using namespace geometry;

constexpr double kPi = 3.14159265358979323846;

// The extrusion direction of an entity, (0, 0, 1) when absent.
Vec3 Extrusion(const TagFields& f) {
  return entity_fields::kExtrusion.Read(f, Vec3{0.0, 0.0, 1.0});
}

TextShape TextOf(const TagFields& f, bool attribute, const std::string& text) {
  TextShape t;
  t.text = ReplaceSpecialCodes(text);
  t.insert = f.Point(10);
  // An absent 11 reads as (0, 0, 0), so this flag is what tells it from a real point at the
  // origin.
  t.hasAlignPoint = f.Has(11);
  t.alignPoint = f.Point(11);
  t.height = f.Double(40, 1.0);
  t.widthFactor = f.Double(41, 1.0);
  t.rotation = f.Double(50, 0.0);
  t.oblique = f.Double(51, 0.0);
  t.style = f.Str(7);
  // A value of 6 sets both backward and upside down.
  auto generation = f.Int(71, 0);
  t.backward = (generation & 2) != 0;
  t.upsideDown = (generation & 4) != 0;
  t.horizontalJustification = static_cast<int>(f.Int(72, 0));
  t.verticalJustification = static_cast<int>(f.Int(attribute ? 74 : 73, 0));
  return t;
}

PolylineShape LwPolylineOf(const TagFields& f) {
  PolylineShape p;
  auto flags = f.Int(70, 0);
  p.closed = (flags & 1) != 0;
  p.constantWidth = f.Double(43, 0.0);
  p.elevation = f.Double(38, 0.0);
  // Starts at 1 because tag 0 is the record type. Each 10 opens a vertex and the codes after it
  // fill that vertex until the next 10: 10=0, 20=0, 42=1, 10=5, 20=0 gives two vertices with the
  // bulge on the first. A width or bulge before the first 10 is ignored.
  for (std::size_t i = 1; i < f.Size(); ++i) {
    int code = f.Code(i);
    if (code == dxf::kXDataAppCode) break;
    if (code == 10) {
      p.vertices.push_back(PolylineVertex{{f.D(i), 0.0}});
    } else if (!p.vertices.empty()) {
      PolylineVertex& v = p.vertices.back();
      if (code == 20)
        v.point.y = f.D(i);
      else if (code == 40)
        v.startWidth = f.D(i);
      else if (code == 41)
        v.endWidth = f.D(i);
      else if (code == 42)
        v.bulge = f.D(i);
    }
  }
  return p;
}

SplineShape SplineOf(const TagFields& f) {
  SplineShape s;
  auto flags = f.Int(70, 0);
  s.closed = (flags & 1) != 0;
  s.rational = (flags & 4) != 0;
  s.degree = static_cast<int>(f.Int(71, 3));
  // Knots, weights and points are gathered in file order, so the list lengths come from the tags
  // present and not from any count the record states. Without a 41 the weights stay empty.
  for (std::size_t i = 1; i < f.Size(); ++i) {
    int code = f.Code(i);
    if (code == dxf::kXDataAppCode) break;
    if (code == 40)
      s.knots.push_back(f.D(i));
    else if (code == 41)
      s.weights.push_back(f.D(i));
    else if (code == 10)
      s.controlPoints.push_back(f.PointAt(i));
    else if (code == 11)
      s.fitPoints.push_back(f.PointAt(i));
  }
  return s;
}

}  // namespace

// An extrusion along world z leaves the shape untouched and `elevation` unused. For (0, 0, -1) the
// arbitrary-axis rule turns x over, so object point (5, 2) lands at world (-5, 2).
Shape InObjectCoordinates(const TagFields& fields, Shape shape, double elevation) {
  const Vec3 extrusion = Extrusion(fields);
  if (IsWorldExtrusion(extrusion)) return shape;
  return Transformed(shape, ObjectToWorld(extrusion, elevation));
}

Shape DecodeLine(const ShapeSource& s) { return LineShape{s.fields.Point(10), s.fields.Point(11)}; }

Shape DecodePoint(const ShapeSource& s) { return PointShape{s.fields.Point(10)}; }

Shape DecodeCircle(const ShapeSource& s) {
  const Vec3 center = s.fields.Point(10);
  return InObjectCoordinates(s.fields, CircleShape{center, s.fields.Double(40, 0.0)}, center.z);
}

Shape DecodeArc(const ShapeSource& s) {
  const TagFields& f = s.fields;
  const Vec3 center = f.Point(10);
  return InObjectCoordinates(
      f, ArcShape{center, f.Double(40, 0.0), f.Double(50, 0.0), f.Double(51, 360.0)}, center.z);
}

// The angles are radians, 0 to a full turn when absent, unlike the degrees of DecodeArc. Center
// and major axis are world values, so the extrusion is not applied.
Shape DecodeEllipse(const ShapeSource& s) {
  const TagFields& f = s.fields;
  return EllipseShape{f.Point(10), f.Point(11), f.Double(40, 1.0), f.Double(41, 0.0),
                      f.Double(42, 2 * kPi)};
}

Shape DecodeLwPolyline(const ShapeSource& s) {
  PolylineShape p = LwPolylineOf(s.fields);
  // Copied before the call, since p is moved into one argument and the order in which arguments
  // are evaluated is unspecified.
  const double elevation = p.elevation;
  return InObjectCoordinates(s.fields, std::move(p), elevation);
}

Shape DecodePolyline(const ShapeSource& s) {
  const TagFields& f = s.fields;
  PolylineShape p;
  p.closed = (f.Int(70, 0) & 1) != 0;
  // The height comes from the POLYLINE's own 10; of each vertex only x and y are kept.
  p.elevation = f.Point(10).z;
  for (const auto& vertexTags : s.followerTags) {
    TagFields v(s.file, vertexTags);
    // The size test has to come first, as an empty follower has no vertexTags[0].
    if (v.Size() == 0 || vertexTags[0].bytes != "VERTEX") continue;
    if (v.Int(70, 0) & 16) continue;  // spline frame control point, not on the curve
    Vec3 pt = v.Point(10);
    p.vertices.push_back(
        PolylineVertex{{pt.x, pt.y}, v.Double(42, 0.0), v.Double(40, 0.0), v.Double(41, 0.0)});
  }
  // 2D polylines lie in their object coordinate system; 3D polylines and meshes in the world.
  if (f.Int(70, 0) & (8 | 16 | 64)) return p;
  const double elevation = p.elevation;
  return InObjectCoordinates(f, std::move(p), elevation);
}

Shape DecodeSpline(const ShapeSource& s) { return SplineOf(s.fields); }

Shape DecodeSolid(const ShapeSource& s) {
  const TagFields& f = s.fields;
  SolidShape solid;
  // A missing fourth corner repeats the third, which makes a triangle.
  solid.corners = {f.Point(10), f.Point(11), f.Point(12), f.Point(13, f.Point(12))};
  const double elevation = solid.corners[0].z;
  return InObjectCoordinates(f, solid, elevation);
}

Shape DecodeFace(const ShapeSource& s) {
  const TagFields& f = s.fields;
  PolylineShape p;
  p.closed = true;
  for (int code : {10, 11, 12, 13}) {
    // An absent corner takes the value of 12, so a three-cornered face ends in a doubled vertex.
    Vec3 pt = f.Point(code, f.Point(12));
    p.vertices.push_back(PolylineVertex{{pt.x, pt.y}});
  }
  return p;
}

Shape DecodeText(const ShapeSource& s) {
  TextShape t = TextOf(s.fields, false, s.text);
  const double elevation = t.insert.z;
  return InObjectCoordinates(s.fields, std::move(t), elevation);
}

Shape DecodeAttribute(const ShapeSource& s) {
  TextShape t = TextOf(s.fields, true, s.text);
  const double elevation = t.insert.z;
  return InObjectCoordinates(s.fields, std::move(t), elevation);
}

Shape DecodeMText(const ShapeSource& s) {
  namespace mf = mtext_fields;
  const TagFields& f = s.fields;
  MTextShape m;
  m.text = s.text;
  m.insert = mf::kInsert.Read(f);
  m.height = mf::kHeight.Read(f);
  m.referenceWidth = mf::kReferenceWidth.Read(f);
  m.attachment = static_cast<int>(mf::kAttachment.Read(f));
  m.rotation = mf::kRotation.Read(f);
  m.lineSpacingFactor = mf::kLineSpacingFactor.Read(f);
  m.style = mf::kStyle.Read(f);
  const Vec3 extrusion = Extrusion(f);
  if (!IsWorldExtrusion(extrusion)) {
    // The insertion point and the direction are world values; the block lies in the plane of
    // the extrusion, its x axis the direction (or the rotation from the object x axis).
    Vec3 direction = mf::kDirection.In(f) ? mf::kDirection.Read(f) : Vec3{};
    if (!mf::kDirection.In(f)) {
      // Without a direction vector the rotation is measured from the object x axis: 0 degrees
      // gives axes.x and 90 gives axes.y.
      const ObjectAxes axes = ArbitraryAxes(extrusion);
      const double c = std::cos(m.rotation * kPi / 180.0);
      const double sn = std::sin(m.rotation * kPi / 180.0);
      direction = {axes.x.x * c + axes.y.x * sn, axes.x.y * c + axes.y.y * sn,
                   axes.x.z * c + axes.y.z * sn};
    }
    const Affine2D frame = PlaneFrameToWorld(m.insert, direction, extrusion);
    // The frame already carries the insertion point and the direction, so the copy starts at x = y
    // = 0 with no rotation; keeping them would apply both twice.
    MTextShape local = m;
    local.insert = {0.0, 0.0, m.insert.z};
    local.rotation = 0.0;
    // Transformed turns the block over when the frame mirrors.
    return Transformed(local, frame);
  }
  if (mf::kDirection.In(f)) {
    Vec3 dir = mf::kDirection.Read(f);
    // A direction wins over the rotation field: (0, 1) gives 90 degrees. One with no x or y part
    // has no angle in the plane, and the rotation as read stays.
    if (dir.x != 0.0 || dir.y != 0.0) m.rotation = std::atan2(dir.y, dir.x) * 180.0 / kPi;
  }
  return m;
}

Shape DecodeImage(const ShapeSource& s) {
  const TagFields& f = s.fields;
  namespace imf = image_fields;
  ImageShape img;
  img.insert = imf::kInsert.Read(f);
  img.u = imf::kU.Read(f);
  img.v = imf::kV.Read(f);
  img.pixelsU = imf::kPixelsU.Read(f);
  img.pixelsV = imf::kPixelsV.Read(f);
  // imagePath may be an empty function; then, or without the handle field, the path keeps its
  // default.
  if (std::size_t i = f.Find(imf::kImageDef.code); i != TagFields::npos && s.imagePath) {
    img.path = s.imagePath(f.H(i));
  }
  return img;
}

Shape DecodeInsert(const ShapeSource& s) {
  const TagFields& f = s.fields;
  InsertShape ins;
  ins.blockName = f.Str(2);
  ins.insert = f.Point(10);
  ins.scale = {f.Double(41, 1.0), f.Double(42, 1.0), f.Double(43, 1.0)};
  ins.rotation = f.Double(50, 0.0);
  ins.columns = static_cast<int>(f.Int(70, 1));
  ins.rows = static_cast<int>(f.Int(71, 1));
  ins.columnSpacing = f.Double(44, 0.0);
  ins.rowSpacing = f.Double(45, 0.0);
  // Zero or negative counts become 1, so the grid has at least one cell.
  if (ins.columns < 1) ins.columns = 1;
  if (ins.rows < 1) ins.rows = 1;
  const double elevation = ins.insert.z;
  return InObjectCoordinates(f, std::move(ins), elevation);
}

Shape DecodeDimension(const ShapeSource& s) {
  InsertShape ins;
  ins.blockName = s.fields.Str(2);
  return ins;
}

}  // namespace korvelin::engine::drawing
