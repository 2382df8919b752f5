// Decoding of one entity's tags into an Entity record and its geometry::Shape: the fields every
// entity has, then its type's row of the registry (entity_types.h) for its name and shape.
//
// The decoder reads tags through TagValue views, so it serves entities read from the file and
// entities the session added (canonical tags) alike. It is not the Drawing: it resolves no
// handles except through the lookup it is given. Stateless; one thread per DxfFile.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drawing/entity_types.h"
#include "engine/drawing/records.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/structure.h"
#include "engine/dxf/tag.h"

namespace korvelin::engine::drawing {

// Replaces %%d, %%p, %%c, %%%, %%nnn and drops %%u/%%o/%%k in single-line text.
std::string ReplaceSpecialCodes(std::string_view text);

// Fills `entity` from `tags` (the entity's own tags starting with its 0 tag) and
// `followerTags` (for POLYLINE: each VERTEX's tags). Throws dxf::DxfError for a bad number.
void DecodeEntity(const dxf::DxfFile& file, std::span<const dxf::TagValue> tags,
                  std::span<const std::vector<dxf::TagValue>> followerTags,
                  const ImagePathLookup& imagePath, Entity& entity);

// The name DecodeEntity would give `entity.objectName`, and its text (`entity.text` when
// `entity.hasText`, std::nullopt for a type without text), read from the entity's own tags in
// place without the rest of the record: what a window reading asks of every entity it meets.
// Throw dxf::DxfError for a bad number among the fields they read.
std::string DecodeEntityObjectName(const dxf::DxfFile& file, dxf::TagRange tags);
std::optional<std::string> DecodeEntityText(const dxf::DxfFile& file, dxf::TagRange tags);

// The shape DecodeEntity would give `entity.shape`, without the rest of the record (names,
// layer, hyperlink): what extents need. Throws dxf::DxfError for the same bad numbers of the
// entity's own fields as DecodeEntity, so an entity is refused alike by either.
// `tags` are the entity's own tags in the file, read in place.
geometry::Shape DecodeEntityShape(const dxf::DxfFile& file, dxf::TagRange tags,
                                  std::span<const std::vector<dxf::TagValue>> followerTags,
                                  const ImagePathLookup& imagePath);

}  // namespace korvelin::engine::drawing
