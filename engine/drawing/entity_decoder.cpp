#include "engine/drawing/entity_decoder.h"

#include <array>
#include <cmath>
#include <map>

#include "engine/dxf/group_code.h"

namespace korvelin::engine::drawing {
namespace {

using dxf::TagValue;
using namespace geometry;

constexpr double kPi = 3.14159265358979323846;

// Read access to one entity's tags: views of them, or a tag range of the file read in place.
class Fields {
 public:
  Fields(const dxf::DxfFile& file, std::span<const TagValue> tags)
      : file_(file), views_(tags.data()), size_(tags.size()) {
    IndexCodes();
  }
  Fields(const dxf::DxfFile& file, dxf::TagRange range)
      : file_(file), begin_(range.begin), size_(range.end - range.begin) {
    IndexCodes();
  }

  std::size_t Size() const { return size_; }
  int Code(std::size_t i) const {
    return views_ != nullptr ? views_[i].code : file_.Code(begin_ + i);
  }
  TagValue Value(std::size_t i) const {
    return views_ != nullptr ? views_[i] : file_.Value(begin_ + i);
  }
  double D(std::size_t i) const { return file_.Double(Value(i)); }
  std::int64_t I(std::size_t i) const { return file_.Integer(Value(i)); }
  std::string S(std::size_t i) const { return file_.Text(Value(i)); }
  std::uint64_t H(std::size_t i) const { return file_.Handle(Value(i)); }

  // First tag with `code` before XDATA, or npos.
  std::size_t Find(int code, std::size_t from = 1) const {
    if (from == 1 && code >= 0 && code < kIndexed) {
      std::uint32_t i = first_[static_cast<std::size_t>(code)];
      return i == kAbsent ? npos : i;
    }
    for (std::size_t i = from; i < size_; ++i) {
      if (Code(i) == dxf::kXDataAppCode) break;
      if (Code(i) == code) return i;
    }
    return npos;
  }
  double Double(int code, double fallback) const {
    std::size_t i = Find(code);
    return i == npos ? fallback : D(i);
  }
  std::int64_t Int(int code, std::int64_t fallback) const {
    std::size_t i = Find(code);
    return i == npos ? fallback : I(i);
  }
  std::string Str(int code) const {
    std::size_t i = Find(code);
    return i == npos ? std::string() : S(i);
  }
  bool Has(int code) const { return Find(code) != npos; }
  Vec3 Point(int code, Vec3 fallback = {}) const {
    std::size_t i = Find(code);
    if (i == npos) return fallback;
    return PointAt(i);
  }
  // The point whose x tag is at `i`; y and z follow it (codes +10, +20).
  Vec3 PointAt(std::size_t i) const {
    Vec3 p{D(i), 0.0, 0.0};
    int code = Code(i);
    for (std::size_t j = i + 1; j < size_ && j <= i + 2; ++j) {
      if (Code(j) == code + 10)
        p.y = D(j);
      else if (Code(j) == code + 20)
        p.z = D(j);
    }
    return p;
  }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  static constexpr int kIndexed = 100;
  static constexpr std::uint32_t kAbsent = static_cast<std::uint32_t>(-1);

  // One pass notes where each code below kIndexed first occurs before XDATA, so the many
  // single-field lookups of a decode cost nothing each.
  void IndexCodes() {
    first_.fill(kAbsent);
    for (std::size_t i = 1; i < size_; ++i) {
      int code = Code(i);
      if (code == dxf::kXDataAppCode) break;
      if (code < kIndexed && first_[static_cast<std::size_t>(code)] == kAbsent) {
        first_[static_cast<std::size_t>(code)] = static_cast<std::uint32_t>(i);
      }
    }
  }

  const dxf::DxfFile& file_;
  const TagValue* views_ = nullptr;
  std::size_t begin_ = 0;
  std::size_t size_ = 0;
  std::array<std::uint32_t, kIndexed> first_;
};

std::string CamelCase(std::string_view type) {
  std::string out;
  bool upper = true;
  for (char c : type) {
    if (c == '_') {
      upper = true;
      continue;
    }
    if (c >= 'A' && c <= 'Z' && !upper) c = static_cast<char>(c - 'A' + 'a');
    out += c;
    upper = false;
  }
  return out;
}

void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

TextShape DecodeText(const Fields& f, bool attribute, const std::string& text) {
  TextShape t;
  t.text = ReplaceSpecialCodes(text);
  t.insert = f.Point(10);
  t.hasAlignPoint = f.Has(11);
  t.alignPoint = f.Point(11);
  t.height = f.Double(40, 1.0);
  t.widthFactor = f.Double(41, 1.0);
  t.rotation = f.Double(50, 0.0);
  t.oblique = f.Double(51, 0.0);
  t.style = f.Str(7);
  auto generation = f.Int(71, 0);
  t.backward = (generation & 2) != 0;
  t.upsideDown = (generation & 4) != 0;
  t.horizontalJustification = static_cast<int>(f.Int(72, 0));
  t.verticalJustification = static_cast<int>(f.Int(attribute ? 74 : 73, 0));
  return t;
}

PolylineShape DecodeLwPolyline(const Fields& f) {
  PolylineShape p;
  auto flags = f.Int(70, 0);
  p.closed = (flags & 1) != 0;
  p.constantWidth = f.Double(43, 0.0);
  p.elevation = f.Double(38, 0.0);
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

SplineShape DecodeSpline(const Fields& f) {
  SplineShape s;
  auto flags = f.Int(70, 0);
  s.closed = (flags & 1) != 0;
  s.rational = (flags & 4) != 0;
  s.degree = static_cast<int>(f.Int(71, 3));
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

// Reads a hatch spline edge from the tag after its `72 4`: 94 degree, 73 rational, 74 periodic,
// 95 knot count, 96 control point count, the 40 knots, the 10/20 control points with their 42
// weights, then (newer files) 97 fit point count, the 11/21 fit points and the 12/22 and 13/23
// tangents. Counts only bound how many tags are taken; the tags themselves decide. Returns the
// index of the first tag after the edge.
std::size_t DecodeSplineEdge(const Fields& f, std::size_t i, SplineShape& spline) {
  const std::size_t n = f.Size();
  std::int64_t knots = 0, controls = 0;
  for (; i < n; ++i) {
    int code = f.Code(i);
    if (code == 94)
      spline.degree = static_cast<int>(f.I(i));
    else if (code == 73)
      spline.rational = f.I(i) != 0;
    else if (code == 74)
      spline.closed = f.I(i) != 0;
    else if (code == 95)
      knots = f.I(i);
    else if (code == 96)
      controls = f.I(i);
    else
      break;
  }
  for (std::int64_t k = 0; k < knots && i < n && f.Code(i) == 40; ++k)
    spline.knots.push_back(f.D(i++));
  for (std::int64_t k = 0; k < controls && i < n && f.Code(i) == 10; ++k) {
    Vec3 p{f.D(i++), 0.0, 0.0};
    if (i < n && f.Code(i) == 20) p.y = f.D(i++);
    spline.controlPoints.push_back(p);
    if (i < n && f.Code(i) == 42) spline.weights.push_back(f.D(i++));
  }
  // A 97 directly after the control points is the fit point count only when fit points or a
  // tangent follow; otherwise it may be the path's source object count, which stays unread.
  if (i + 1 < n && f.Code(i) == 97 &&
      (f.Code(i + 1) == 11 || f.Code(i + 1) == 12 || f.Code(i + 1) == 13)) {
    auto fits = f.I(i++);
    for (std::int64_t k = 0; k < fits && i < n && f.Code(i) == 11; ++k) {
      Vec3 p{f.D(i++), 0.0, 0.0};
      if (i < n && f.Code(i) == 21) p.y = f.D(i++);
      spline.fitPoints.push_back(p);
    }
    for (int tangent : {12, 13}) {
      if (i < n && f.Code(i) == tangent) i += (i + 1 < n && f.Code(i + 1) == tangent + 10) ? 2 : 1;
    }
  } else if (i + 1 < n && f.Code(i) == 97 && f.Code(i + 1) == 72) {
    ++i;  // an empty fit point count, followed by the next edge
  }
  return i;
}

// Reads the boundary paths of a HATCH from its 91 count on, then its pattern lines.
HatchShape DecodeHatch(const Fields& f) {
  HatchShape h;
  h.solid = f.Int(70, 0) != 0;
  std::size_t i = f.Find(91);
  if (i == Fields::npos) return h;
  const std::size_t n = f.Size();
  auto pathCount = f.I(i++);
  auto vec2 = [&](std::size_t at) {
    Vec2 v{f.D(at), 0.0};
    if (at + 1 < n && f.Code(at + 1) == f.Code(at) + 10) v.y = f.D(at + 1);
    return v;
  };
  // Each path is bounded by the tags there are, so a wrong count cannot run past the entity.
  // The paths end where the hatch style (75), pattern type (76) or pattern lines (78) begin.
  auto pathsEnd = [&](std::size_t at) {
    int code = f.Code(at);
    return code == 75 || code == 76 || code == 78;
  };
  for (std::int64_t p = 0; p < pathCount && i < n; ++p) {
    while (i < n && f.Code(i) != 92 && !pathsEnd(i)) ++i;
    if (i >= n || pathsEnd(i)) break;
    auto pathFlags = f.I(i++);
    HatchPath path;
    if (pathFlags & 2) {
      bool hasBulge = false;
      std::int64_t count = 0;
      for (; i < n && f.Code(i) != 10 && f.Code(i) != 92 && !pathsEnd(i); ++i) {
        if (f.Code(i) == 72)
          hasBulge = f.I(i) != 0;
        else if (f.Code(i) == 73)
          path.closed = f.I(i) != 0;
        else if (f.Code(i) == 93)
          count = f.I(i);
      }
      for (std::int64_t v = 0; v < count && i < n && f.Code(i) == 10; ++v) {
        PolylineVertex vertex{vec2(i)};
        i += 2;
        if (hasBulge && i < n && f.Code(i) == 42) vertex.bulge = f.D(i++);
        path.vertices.push_back(vertex);
      }
    } else {
      while (i < n && f.Code(i) != 93 && f.Code(i) != 92 && !pathsEnd(i)) ++i;
      if (i >= n || f.Code(i) != 93) continue;  // an edge path without its count
      auto edgeCount = f.I(i++);
      for (std::int64_t e = 0; e < edgeCount && i < n; ++e) {
        while (i < n && f.Code(i) != 72 && f.Code(i) != 92 && !pathsEnd(i)) ++i;
        if (i >= n || f.Code(i) != 72) break;  // fewer edges than counted
        auto kind = f.I(i++);
        HatchEdge edge;
        auto at = [&](int code) {
          for (std::size_t j = i; j < n && f.Code(j) != 72 && f.Code(j) != 92 && f.Code(j) != 97;
               ++j) {
            if (f.Code(j) == code) return j;
          }
          return Fields::npos;
        };
        auto num = [&](int code, double fallback) {
          std::size_t j = at(code);
          return j == Fields::npos ? fallback : f.D(j);
        };
        if (kind == 1) {
          edge.kind = HatchEdge::Kind::kLine;
          if (auto j = at(10); j != Fields::npos) edge.start = vec2(j);
          if (auto j = at(11); j != Fields::npos) edge.end = vec2(j);
        } else if (kind == 2 || kind == 3) {
          edge.kind = kind == 2 ? HatchEdge::Kind::kArc : HatchEdge::Kind::kEllipse;
          if (auto j = at(10); j != Fields::npos) edge.center = vec2(j);
          if (kind == 3) {
            if (auto j = at(11); j != Fields::npos) edge.majorAxis = vec2(j);
            edge.ratio = num(40, 1.0);
          } else {
            edge.radius = num(40, 0.0);
          }
          edge.startAngle = num(50, 0.0);
          edge.endAngle = num(51, 360.0);
          if (auto j = at(73); j != Fields::npos) edge.counterclockwise = f.I(j) != 0;
        } else {
          edge.kind = HatchEdge::Kind::kSpline;
          i = DecodeSplineEdge(f, i, edge.spline);
        }
        path.edges.push_back(std::move(edge));
      }
    }
    h.paths.push_back(std::move(path));
  }
  // The pattern follows the paths: 78 lines, each 53 angle, 43/44 base, 45/46 offset, 79 dash
  // count and that many 49 dashes. The file holds them scaled and rotated already.
  while (i < n && f.Code(i) != 78) ++i;
  if (h.solid || i >= n) return h;
  auto lineCount = f.I(i++);
  for (std::int64_t l = 0; l < lineCount && i < n && f.Code(i) == 53; ++l) {
    HatchPatternLine line;
    line.angle = f.D(i++);
    for (; i < n && f.Code(i) != 79 && f.Code(i) != 53; ++i) {
      switch (f.Code(i)) {
        case 43:
          line.base.x = f.D(i);
          break;
        case 44:
          line.base.y = f.D(i);
          break;
        case 45:
          line.offset.x = f.D(i);
          break;
        case 46:
          line.offset.y = f.D(i);
          break;
        default:
          break;
      }
    }
    if (i < n && f.Code(i) == 79) {
      auto dashCount = f.I(i++);
      for (std::int64_t k = 0; k < dashCount && i < n && f.Code(i) == 49; ++k) {
        line.dashes.push_back(f.D(i++));
      }
    }
    h.pattern.push_back(std::move(line));
  }
  return h;
}

Shape DecodeShape(const Fields& f, std::string_view type, const std::string& text,
                  std::span<const std::vector<TagValue>> followerTags, const dxf::DxfFile& file,
                  const ImagePathLookup& imagePath) {
  if (type == "LINE") return LineShape{f.Point(10), f.Point(11)};
  if (type == "POINT") return PointShape{f.Point(10)};
  if (type == "CIRCLE") return CircleShape{f.Point(10), f.Double(40, 0.0)};
  if (type == "ARC") {
    return ArcShape{f.Point(10), f.Double(40, 0.0), f.Double(50, 0.0), f.Double(51, 360.0)};
  }
  if (type == "ELLIPSE") {
    return EllipseShape{f.Point(10), f.Point(11), f.Double(40, 1.0), f.Double(41, 0.0),
                        f.Double(42, 2 * kPi)};
  }
  if (type == "LWPOLYLINE") return DecodeLwPolyline(f);
  if (type == "POLYLINE") {
    PolylineShape p;
    p.closed = (f.Int(70, 0) & 1) != 0;
    p.elevation = f.Point(10).z;
    for (const auto& vertexTags : followerTags) {
      Fields v(file, vertexTags);
      if (v.Size() == 0 || vertexTags[0].bytes != "VERTEX") continue;
      if (v.Int(70, 0) & 16) continue;  // spline frame control point, not on the curve
      Vec3 pt = v.Point(10);
      p.vertices.push_back(
          PolylineVertex{{pt.x, pt.y}, v.Double(42, 0.0), v.Double(40, 0.0), v.Double(41, 0.0)});
    }
    return p;
  }
  if (type == "SPLINE") return DecodeSpline(f);
  if (type == "SOLID" || type == "TRACE") {
    SolidShape s;
    s.corners = {f.Point(10), f.Point(11), f.Point(12), f.Point(13, f.Point(12))};
    return s;
  }
  if (type == "3DFACE") {
    PolylineShape p;
    p.closed = true;
    for (int code : {10, 11, 12, 13}) {
      Vec3 pt = f.Point(code, f.Point(12));
      p.vertices.push_back(PolylineVertex{{pt.x, pt.y}});
    }
    return p;
  }
  if (type == "HATCH") return DecodeHatch(f);
  if (type == "TEXT") return DecodeText(f, false, text);
  if (type == "ATTRIB" || type == "ATTDEF") return DecodeText(f, true, text);
  if (type == "MTEXT") {
    MTextShape m;
    m.text = text;
    m.insert = f.Point(10);
    m.height = f.Double(40, 1.0);
    m.referenceWidth = f.Double(41, 0.0);
    m.attachment = static_cast<int>(f.Int(71, 1));
    m.rotation = f.Double(50, 0.0);
    if (f.Has(11)) {
      Vec3 dir = f.Point(11);
      if (dir.x != 0.0 || dir.y != 0.0) m.rotation = std::atan2(dir.y, dir.x) * 180.0 / kPi;
    }
    m.lineSpacingFactor = f.Double(44, 1.0);
    m.style = f.Str(7);
    return m;
  }
  if (type == "IMAGE") {
    ImageShape img;
    img.insert = f.Point(10);
    img.u = f.Point(11);
    img.v = f.Point(12);
    img.pixelsU = f.Double(13, 0.0);
    img.pixelsV = f.Double(23, 0.0);
    if (std::size_t i = f.Find(340); i != Fields::npos && imagePath) {
      img.path = imagePath(f.H(i));
    }
    return img;
  }
  if (type == "INSERT") {
    InsertShape ins;
    ins.blockName = f.Str(2);
    ins.insert = f.Point(10);
    ins.scale = {f.Double(41, 1.0), f.Double(42, 1.0), f.Double(43, 1.0)};
    ins.rotation = f.Double(50, 0.0);
    ins.columns = static_cast<int>(f.Int(70, 1));
    ins.rows = static_cast<int>(f.Int(71, 1));
    ins.columnSpacing = f.Double(44, 0.0);
    ins.rowSpacing = f.Double(45, 0.0);
    if (ins.columns < 1) ins.columns = 1;
    if (ins.rows < 1) ins.rows = 1;
    return ins;
  }
  if (type == "DIMENSION") {
    InsertShape ins;
    ins.blockName = f.Str(2);
    return ins;
  }
  return std::monostate{};
}

bool HasText(std::string_view type) {
  return type == "TEXT" || type == "MTEXT" || type == "ATTRIB" || type == "ATTDEF";
}

// The 1 value; for MTEXT the 3 chunks before it, then the 1.
std::string TextOf(const Fields& f, std::string_view type) {
  if (type != "MTEXT") return f.Str(1);
  std::string text;
  for (std::size_t i = 1; i < f.Size(); ++i) {
    if (f.Code(i) == dxf::kXDataAppCode || f.Code(i) == 101) break;  // 101: embedded object
    if (f.Code(i) == 3) text += f.S(i);
  }
  text += f.Str(1);
  return text;
}

}  // namespace

std::string ObjectNameOf(std::string_view type, int flags70) {
  static const std::map<std::string_view, std::string_view> kNames = {
      {"TEXT", "AcDbText"},
      {"MTEXT", "AcDbMText"},
      {"INSERT", "AcDbBlockReference"},
      {"LINE", "AcDbLine"},
      {"CIRCLE", "AcDbCircle"},
      {"ARC", "AcDbArc"},
      {"LWPOLYLINE", "AcDbPolyline"},
      {"ELLIPSE", "AcDbEllipse"},
      {"SPLINE", "AcDbSpline"},
      {"SOLID", "AcDbSolid"},
      {"TRACE", "AcDbTrace"},
      {"HATCH", "AcDbHatch"},
      {"IMAGE", "AcDbRasterImage"},
      {"POINT", "AcDbPoint"},
      {"ATTDEF", "AcDbAttributeDefinition"},
      {"ATTRIB", "AcDbAttribute"},
      {"VIEWPORT", "AcDbViewport"},
      {"3DFACE", "AcDbFace"},
      {"3DSOLID", "AcDb3dSolid"},
      {"TOLERANCE", "AcDbFcf"},
      {"MULTILEADER", "AcDbMLeader"},
      {"MLEADER", "AcDbMLeader"},
      {"ACAD_TABLE", "AcDbTable"},
      {"OLE2FRAME", "AcDbOle2Frame"},
      {"OLEFRAME", "AcDbOleFrame"},
      {"ARC_DIMENSION", "AcDbArcDimension"},
      {"LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge"},
  };
  if (type == "POLYLINE") {
    if (flags70 & 8) return "AcDb3dPolyline";
    if (flags70 & 16) return "AcDbPolygonMesh";
    if (flags70 & 64) return "AcDbPolyFaceMesh";
    return "AcDb2dPolyline";
  }
  if (type == "DIMENSION") {
    switch (flags70 & 7) {
      case 0:
        return "AcDbRotatedDimension";
      case 1:
        return "AcDbAlignedDimension";
      case 2:
        return "AcDb2LineAngularDimension";
      case 3:
        return "AcDbDiametricDimension";
      case 4:
        return "AcDbRadialDimension";
      case 5:
        return "AcDb3PointAngularDimension";
      default:
        return "AcDbOrdinateDimension";
    }
  }
  if (auto it = kNames.find(type); it != kNames.end()) return std::string(it->second);
  return "AcDb" + CamelCase(type);
}

std::string ReplaceSpecialCodes(std::string_view text) {
  if (text.find("%%") == std::string_view::npos) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 2 >= text.size() || text[i + 1] != '%') {
      out += text[i];
      continue;
    }
    char c = text[i + 2];
    switch (c) {
      case 'd':
      case 'D':
        out += "\u00B0";
        i += 2;
        continue;
      case 'p':
      case 'P':
        out += "\u00B1";
        i += 2;
        continue;
      case 'c':
      case 'C':
        out += "\u00D8";
        i += 2;
        continue;
      case '%':
        out += '%';
        i += 2;
        continue;
      case 'u':
      case 'U':
      case 'o':
      case 'O':
      case 'k':
      case 'K':
        i += 2;
        continue;
      default:
        break;
    }
    if (c >= '0' && c <= '9' && i + 4 < text.size() + 0 && text[i + 3] >= '0' &&
        text[i + 3] <= '9' && text[i + 4] >= '0' && text[i + 4] <= '9') {
      unsigned cp =
          static_cast<unsigned>((c - '0') * 100 + (text[i + 3] - '0') * 10 + (text[i + 4] - '0'));
      AppendUtf8(out, cp);
      i += 4;
      continue;
    }
    out += text[i];
  }
  return out;
}

void DecodeEntity(const dxf::DxfFile& file, std::span<const TagValue> tags,
                  std::span<const std::vector<TagValue>> followerTags,
                  const ImagePathLookup& imagePath, Entity& entity) {
  Fields f(file, tags);
  entity.type = tags.empty() ? std::string() : file.Text(tags[0]);
  int appData = 0;
  bool ownerSeen = false;
  for (std::size_t i = 1; i < tags.size(); ++i) {
    int code = tags[i].code;
    if (code == dxf::kXDataAppCode) break;
    if (code == dxf::kAppDataCode) {
      if (!tags[i].bytes.empty() && tags[i].bytes.front() == '{')
        ++appData;
      else if (appData > 0)
        --appData;
    } else if (code == dxf::kHandleCode && entity.handle == 0) {
      entity.handle = file.Handle(tags[i]);
    } else if (code == dxf::kOwnerCode && !ownerSeen && appData == 0) {
      entity.owner = file.Handle(tags[i]);
      ownerSeen = true;
    }
  }
  entity.layer = f.Has(8) ? f.Str(8) : "0";
  entity.colour = static_cast<int>(f.Int(62, 256));
  entity.trueColour = static_cast<std::int32_t>(f.Int(420, -1));
  entity.lineweight = static_cast<int>(f.Int(370, -1));
  entity.paperSpace = f.Int(67, 0) == 1;
  int flags70 = static_cast<int>(f.Int(70, 0));
  entity.objectName = ObjectNameOf(entity.type, flags70);
  const std::string& type = entity.type;
  entity.hasText = HasText(type);
  entity.text = entity.hasText ? TextOf(f, type) : std::string();
  entity.hasInsertionPoint = f.Has(10);
  entity.insertionPoint = f.Point(10);
  entity.hyperlink.clear();
  for (std::size_t i = 1; i < tags.size(); ++i) {
    if (tags[i].code != dxf::kXDataAppCode || file.Text(tags[i]) != "PE_URL") continue;
    for (std::size_t j = i + 1; j < tags.size() && tags[j].code != dxf::kXDataAppCode; ++j) {
      if (tags[j].code == 1000) {
        entity.hyperlink = f.S(j);
        break;
      }
    }
    break;
  }
  entity.shape = DecodeShape(f, type, entity.text, followerTags, file, imagePath);
}

geometry::Shape DecodeEntityShape(const dxf::DxfFile& file, dxf::TagRange tags,
                                  std::span<const std::vector<TagValue>> followerTags,
                                  const ImagePathLookup& imagePath) {
  if (tags.Empty()) return std::monostate{};
  Fields f(file, tags);
  // The common fields DecodeEntity reads as numbers, read here too so that a bad one fails the
  // same way whichever decode meets the entity first.
  for (int code : {62, 420, 370, 67, 70}) f.Int(code, 0);
  const std::string type = file.Text(tags.begin);
  const std::string text = HasText(type) ? TextOf(f, type) : std::string();
  return DecodeShape(f, type, text, followerTags, file, imagePath);
}

}  // namespace korvelin::engine::drawing
