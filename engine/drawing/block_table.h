// The block definitions of the BLOCKS section: name, base point, flags, block record and the ids
// of their entities (which the EntityStore holds).
//
// Read once at open; blocks are not edited. Names compare without regard to ASCII case. One
// thread, like the Drawing that owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drawing/entity_store.h"
#include "engine/drawing/records.h"
#include "engine/drawing/symbol_tables.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/structure.h"

namespace korvelin::engine::drawing {

class BlockTable {
 public:
  BlockTable(const dxf::DxfFile& file, const dxf::Structure& structure)
      : file_(file), structure_(structure) {}

  // Decodes each block and gives its entities their ids in `entities`; `tables` has the block
  // records. Returns the largest handle of the blocks and their entities.
  std::uint64_t Load(const SymbolTables& tables, EntityStore& entities);

  const std::vector<BlockDef>& All() const { return blocks_; }
  const BlockDef* Find(std::string_view name) const;

 private:
  const dxf::DxfFile& file_;
  const dxf::Structure& structure_;
  std::vector<BlockDef> blocks_;
  std::map<std::string, std::size_t> byKey_;
};

}  // namespace korvelin::engine::drawing
