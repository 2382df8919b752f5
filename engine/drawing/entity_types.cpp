#include "engine/drawing/entity_types.h"

#include <array>
#include <cstdint>

#include "engine/drawing/shape_decoders.h"

namespace korvelin::engine::drawing {
namespace {

// POLYLINE: 70 tells 3D polylines, meshes and polyface meshes from 2D polylines.
std::string_view PolylineName(const TagFields& f) {
  const auto flags = f.Int(70, 0);
  if (flags & 8) return "AcDb3dPolyline";
  if (flags & 16) return "AcDbPolygonMesh";
  if (flags & 64) return "AcDbPolyFaceMesh";
  return "AcDb2dPolyline";
}

// DIMENSION: the low three bits of 70 are its kind.
std::string_view DimensionName(const TagFields& f) {
  switch (f.Int(70, 0) & 7) {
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

// INSERT: one with more than one column (70) or row (71) is an array, a multi-insert.
std::string_view InsertName(const TagFields& f) {
  return f.Int(70, 1) > 1 || f.Int(71, 1) > 1 ? "AcDbMInsertBlock" : "AcDbBlockReference";
}

// clang-format off
constexpr EntityType kTypes[] = {
    {"3DFACE",                 "AcDbFace",                 nullptr,       DecodeFace},
    {"3DSOLID",                "AcDb3dSolid"},
    {"ACAD_TABLE",             "AcDbTable"},
    {"ARC",                    "AcDbArc",                  nullptr,       DecodeArc},
    {"ARC_DIMENSION",          "AcDbArcDimension"},
    {"ATTDEF",                 "AcDbAttributeDefinition",  nullptr,       DecodeAttribute, TextKind::kSingle},
    {"ATTRIB",                 "AcDbAttribute",            nullptr,       DecodeAttribute, TextKind::kSingle},
    {"CIRCLE",                 "AcDbCircle",               nullptr,       DecodeCircle},
    {"DIMENSION",              {},                         DimensionName, DecodeDimension},
    {"ELLIPSE",                "AcDbEllipse",              nullptr,       DecodeEllipse},
    {"HATCH",                  "AcDbHatch",                nullptr,       DecodeHatch},
    {"IMAGE",                  "AcDbRasterImage",          nullptr,       DecodeImage},
    {"INSERT",                 {},                         InsertName,    DecodeInsert},
    {"LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge"},
    {"LINE",                   "AcDbLine",                 nullptr,       DecodeLine},
    {"LWPOLYLINE",             "AcDbPolyline",             nullptr,       DecodeLwPolyline},
    {"MLEADER",                "AcDbMLeader"},
    {"MTEXT",                  "AcDbMText",                nullptr,       DecodeMText,     TextKind::kMText},
    {"MULTILEADER",            "AcDbMLeader"},
    {"OLE2FRAME",              "AcDbOle2Frame"},
    {"OLEFRAME",               "AcDbOleFrame"},
    {"POINT",                  "AcDbPoint",                nullptr,       DecodePoint},
    {"POLYLINE",               {},                         PolylineName,  DecodePolyline},
    {"SOLID",                  "AcDbSolid",                nullptr,       DecodeSolid},
    {"SPLINE",                 "AcDbSpline",               nullptr,       DecodeSpline},
    {"TEXT",                   "AcDbText",                 nullptr,       DecodeText,      TextKind::kSingle},
    {"TOLERANCE",              "AcDbFcf"},
    {"TRACE",                  "AcDbTrace",                nullptr,       DecodeSolid},
    {"VIEWPORT",               "AcDbViewport"},
};
// clang-format on

constexpr bool Sorted() {
  for (std::size_t i = 1; i < std::size(kTypes); ++i) {
    if (!(kTypes[i - 1].dxfType < kTypes[i].dxfType)) return false;
  }
  return true;
}
static_assert(Sorted(), "the entity types are sorted by name, once each, for the lookup");

// Where the rows of each first letter begin: the rows [kFirstRows[c], kFirstRows[c + 1]) are the
// names that start with byte c, at most a handful, so a lookup compares a few names (most of
// them told apart by their length) instead of searching the whole table.
constexpr std::array<std::uint8_t, 257> FirstRows() {
  std::array<std::uint8_t, 257> first{};
  std::size_t row = 0;
  for (std::size_t c = 0; c <= 256; ++c) {
    while (row < std::size(kTypes) && static_cast<unsigned char>(kTypes[row].dxfType.front()) < c) {
      ++row;
    }
    first[c] = static_cast<std::uint8_t>(row);
  }
  return first;
}
static_assert(std::size(kTypes) < 256, "row numbers fit a byte");
constexpr std::array<std::uint8_t, 257> kFirstRows = FirstRows();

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

}  // namespace

const EntityType* FindEntityType(std::string_view dxfType) {
  if (dxfType.empty()) return nullptr;
  const auto letter = static_cast<unsigned char>(dxfType.front());
  for (std::size_t i = kFirstRows[letter]; i < kFirstRows[letter + 1]; ++i) {
    // Names are a few letters long, and most of a letter's rows differ in length: compared in
    // place rather than through a call.
    const std::string_view name = kTypes[i].dxfType;
    if (name.size() != dxfType.size()) continue;
    std::size_t k = 1;
    while (k < name.size() && name[k] == dxfType[k]) ++k;
    if (k == name.size()) return &kTypes[i];
  }
  return nullptr;
}

std::string ObjectNameOf(const EntityType* type, std::string_view dxfType,
                         const TagFields& fields) {
  if (type == nullptr) return "AcDb" + CamelCase(dxfType);
  return std::string(type->objectNameOf != nullptr ? type->objectNameOf(fields) : type->objectName);
}

}  // namespace korvelin::engine::drawing
