/*
 * Turns each block of the file's structure into a BlockDef and indexes it by lower-case name. Load
 * hands the blocks' entities to the shared EntityStore and keeps only their ids; Find then
 * searches the index that Load filled. The index holds positions, not pointers, so it stays right
 * while the vector grows.
 */
#include "engine/drawing/block_table.h"

#include <algorithm>

#include "core/ascii_case.h"
#include "engine/drawing/entity_decoder.h"
#include "engine/drawing/record_fields.h"

namespace korvelin::engine::drawing {

using dxf::Record;
using dxf::TagValue;

std::uint64_t BlockTable::Load(const SymbolTables& tables, EntityStore& entities) {
  std::uint64_t maxHandle = 0;
  std::vector<TagValue> tags;
  for (const dxf::Block& b : structure_.Blocks()) {
    maxHandle = std::max({maxHandle, b.begin.handle, b.end.handle});
    BlockDef def;
    def.name = b.name;
    tags.clear();
    for (std::size_t i = b.begin.tags.begin; i < b.begin.tags.end; ++i) {
      tags.push_back(file_.Value(i));
    }
    Entity head;
    DecodeEntity(file_, tags, {}, {}, head);
    def.basePoint = head.insertionPoint;
    // The search starts after the record's first tag; without a flags tag def.flags keeps its
    // default.
    if (std::size_t i = dxf::FindCode(file_, {b.begin.tags.begin + 1, b.begin.tags.end},
                                      block_fields::kFlags.code);
        i != dxf::kNoTag) {
      def.flags = static_cast<int>(block_fields::kFlags.At(file_, i));
    }
    def.recordHandle = tables.BlockRecordHandle(def.name);
    def.entities.reserve(b.entities.size());
    for (const Record& r : b.entities) def.entities.push_back(entities.AddFileRecord(r, maxHandle));
    // emplace keeps an existing key, so of two names differing only in case Find returns the
    // earlier block.
    byKey_.emplace(ToLowerAscii(def.name), blocks_.size());
    blocks_.push_back(std::move(def));
  }
  return maxHandle;
}

const BlockDef* BlockTable::Find(std::string_view name) const {
  auto it = byKey_.find(ToLowerAscii(name));
  return it == byKey_.end() ? nullptr : &blocks_[it->second];
}

}  // namespace korvelin::engine::drawing
