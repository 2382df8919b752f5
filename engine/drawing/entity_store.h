// The entities of a drawing by id: those read from the file (the BLOCKS section's first, then
// ENTITIES), decoded when first asked for, and those added since opening, with the two spaces
// and the lookup by handle.
//
// Ids are given at open in file order, an INSERT's ATTRIBs right after it; an added entity
// takes the next id. A decoded entity is kept from then on in a container that never moves it,
// so references stay valid until the store is destroyed. It is not the blocks (block_table.h),
// which only list ids. One thread, like the Drawing that owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/drawing/entity_types.h"
#include "engine/drawing/records.h"
#include "engine/drawing/text_styles.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/lossless_writer.h"
#include "engine/dxf/structure.h"
#include "engine/dxf/tag.h"
#include "engine/geometry/shapes.h"

namespace korvelin::engine::drawing {

// Decoded entities in chunks of a fixed capacity: one allocation for many entities, and an entity
// never moves, since a chunk never grows past the capacity it reserved.
class EntityChunks {
 public:
  Entity& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  const Entity& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  std::size_t size() const { return size_; }
  Entity& emplace_back() {
    if (size_ / kChunk == chunks_.size()) {
      chunks_.emplace_back();
      chunks_.back().reserve(kChunk);
    }
    Entity& e = chunks_[size_ / kChunk].emplace_back();
    ++size_;
    return e;
  }
  void pop_back() {
    chunks_[(size_ - 1) / kChunk].pop_back();
    --size_;
  }

 private:
  static constexpr std::size_t kChunk = 256;
  std::vector<std::vector<Entity>> chunks_;
  std::size_t size_ = 0;
};

class EntityStore {
 public:
  // `imagePath` resolves the image definitions of IMAGE entities (read or added); `styles`
  // gives each decoded text its style's font.
  EntityStore(const dxf::DxfFile& file, ImagePathLookup imagePath, const TextStyles& styles)
      : file_(file), imagePath_(std::move(imagePath)), styles_(styles) {}

  // ---- Loading ----
  void Reserve(std::size_t records);
  // Gives `r` (and an INSERT's ATTRIB followers) ids; returns the id of `r`. `maxHandle` is
  // raised to the handles of `r` and its followers.
  EntityId AddFileRecord(const dxf::Record& r, std::uint64_t& maxHandle);
  // Gives the ENTITIES section's records ids and sorts them into the two spaces, whose block
  // record handles are given.
  void LoadSpaces(std::span<const dxf::Record> entities, std::uint64_t modelRecord,
                  std::uint64_t paperRecord, std::uint64_t& maxHandle);
  // Builds the lookup by handle once every file entity has its id.
  void IndexHandles();

  // ---- Reading ----
  std::size_t Count() const { return sources_.size(); }
  const Space& ModelSpace() const { return modelSpace_; }
  const Space& PaperSpace() const { return paperSpace_; }
  // Throw std::out_of_range for an unknown id, dxf::DxfError for a bad number in its tags.
  const Entity& Get(EntityId id) const;
  std::string Type(EntityId id) const;
  std::string Layer(EntityId id) const;
  // The layer without a copy where it can be read in place (dxf::DxfFile::TextView): valid
  // while the store lives and `buffer` is unchanged.
  std::string_view Layer(EntityId id, std::string& buffer) const;
  // The host's name and the text (std::nullopt for a type without text), as Get(id) has them,
  // read from the tags of an entity not kept yet without decoding or keeping it.
  std::string ObjectName(EntityId id) const;
  std::optional<std::string> Text(EntityId id) const;
  // As ObjectName, Text and Layer, but read from a file entity's tags whether it is kept or not:
  // they touch nothing that Get changes, so other threads may call them while this one decodes
  // and keeps entities (not while entities are added). An added entity is read as kept.
  std::string FileObjectName(EntityId id) const;
  std::optional<std::string> FileText(EntityId id) const;
  std::string_view FileLayer(EntityId id, std::string& buffer) const;
  EntityId FindId(std::uint64_t handle) const;  // kNoEntity when absent
  // The shape of `id`: the kept entity's, else decoded alone into `scratch`.
  const geometry::Shape& ShapeOf(EntityId id, geometry::Shape& scratch) const;
  // The ids of the ATTRIBs of file INSERT `id`; empty for anything else.
  std::vector<EntityId> AttributeIds(EntityId id) const;
  // Whether `id` is a DIMENSION, without decoding it.
  bool IsDimension(EntityId id) const;

  // ---- Adding ----
  // Throws dxf::DxfError when the tags do not start with a 0 tag or do not decode.
  EntityId Add(SpaceKind space, std::vector<dxf::NewTag> tags);
  void ReplaceAdded(EntityId id, std::vector<dxf::NewTag> tags);
  const std::vector<dxf::NewTag>& AddedTags(EntityId id) const;
  // Appends the added entities after tag `end` (the ENTITIES section's ENDSEC).
  void AddTo(dxf::PatchSet& patches, std::size_t end) const;
  bool AnyAdded() const { return !added_.empty(); }

 private:
  // Views of the record's tags, into `out`.
  void TagViews(const dxf::Record& r, std::vector<dxf::TagValue>& out) const;
  // For a POLYLINE, views of each follower's tags; else empty.
  std::vector<std::vector<dxf::TagValue>> VertexViews(const dxf::Record& r) const;

  const dxf::DxfFile& file_;
  ImagePathLookup imagePath_;
  const TextStyles& styles_;
  // Per entity id: the record it is read from (nullptr for an added entity) and where its
  // decoded Entity is kept (kNoEntity until Get asks for it).
  std::vector<const dxf::Record*> sources_;
  mutable std::vector<EntityId> slots_;
  mutable EntityChunks entities_;
  std::vector<EntityId> byHandle_;  // file entities with a handle, ordered by handle
  mutable std::vector<dxf::TagValue> scratchTags_;
  Space modelSpace_;
  Space paperSpace_;
  std::vector<EntityId> added_;
  std::map<EntityId, std::vector<dxf::NewTag>> addedTags_;
  std::unordered_map<std::uint64_t, EntityId> addedByHandle_;
};

}  // namespace korvelin::engine::drawing
