// The one registry of the DXF entity types the drawing tier knows: per type name, the decoder of
// its shape, the name the CAD host reports for it, and whether it carries text.
//
// A type without a row still decodes (common fields, no shape) and is named "AcDb" + its type in
// camel case ("WIPEOUT" -> "AcDbWipeout"). Adding an entity type is one row here and, when it
// has geometry, one decoder in shape_decoders.cpp and one shape kind in geometry/shapes.h (whose
// visitors then fail to build until they handle it). The table is constant; safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drawing/tag_fields.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/tag.h"
#include "engine/geometry/shapes.h"

namespace korvelin::engine::drawing {

// The path of an IMAGEDEF by handle, empty when unknown.
using ImagePathLookup = std::function<std::string(std::uint64_t)>;

// What a shape decoder reads: the entity's own tags, its text (already joined for MTEXT), the
// tags of its followers (a POLYLINE's VERTEXes) and the image definitions.
struct ShapeSource {
  const dxf::DxfFile& file;
  const TagFields& fields;
  const std::string& text;
  std::span<const std::vector<dxf::TagValue>> followerTags;
  const ImagePathLookup& imagePath;
};

// How an entity's text is kept in the file.
enum class TextKind : std::uint8_t {
  kNone,
  kSingle,  // the 1 value
  kMText,   // the 3 chunks, then the 1
};

struct EntityType {
  std::string_view dxfType;
  // The host's name; for types whose kinds the host names apart (POLYLINE, DIMENSION),
  // `objectNameOf` decides instead.
  std::string_view objectName;
  std::string_view (*objectNameOf)(const TagFields& fields) = nullptr;
  // nullptr: the entity has no geometry of its own (std::monostate).
  geometry::Shape (*decode)(const ShapeSource& source) = nullptr;
  TextKind text = TextKind::kNone;
};

// The row of `dxfType` ("LINE"), or nullptr when the type has none.
const EntityType* FindEntityType(std::string_view dxfType);

// The name the CAD host reports for an entity of `dxfType` read through `fields`: its row's
// name, or "AcDb" + the type in camel case when it has no row (`type` nullptr).
std::string ObjectNameOf(const EntityType* type, std::string_view dxfType, const TagFields& fields);

}  // namespace korvelin::engine::drawing
