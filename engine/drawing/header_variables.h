// The HEADER section of a drawing: its variables' values as the file holds them, with the
// changes made since opening.
//
// It reads the file's header through the dxf::Structure and keeps each changed variable's new
// values; Save writes them back in place when the shape of the values is unchanged, else
// replaces the variable's tags, and adds a variable the file lacks at the end of the HEADER. It
// is not the drawing: it knows nothing of handles except the $HANDSEED value it is given. One
// thread, like the Drawing that owns it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/drawing/records.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/lossless_writer.h"
#include "engine/dxf/structure.h"
#include "engine/dxf/tag.h"

namespace korvelin::engine::drawing {

class HeaderVariables {
 public:
  HeaderVariables(const dxf::DxfFile& file, const dxf::Structure& structure)
      : file_(file), structure_(structure) {}

  // The value tags of `name` ("$TILEMODE") with changes applied; empty when absent.
  std::vector<dxf::TagValue> Values(std::string_view name) const;
  // The first value as a number / text, or `fallback` when absent. Throw dxf::DxfError when
  // the value is not a number.
  double Double(std::string_view name, double fallback) const;
  std::int64_t Integer(std::string_view name, std::int64_t fallback) const;
  std::string Text(std::string_view name, std::string_view fallback) const;
  // 10/20/30 of `name`; `fallback` when absent.
  Vec3 Point(std::string_view name, Vec3 fallback) const;
  // The handle the file's $HANDSEED holds, 0 when it has none.
  std::uint64_t FileHandSeed() const;

  // Sets `name` to `values`. Throws dxf::DxfError when the file has no HEADER section.
  void Set(std::string_view name, std::vector<dxf::NewTag> values);

  // Adds the changed variables to `patches`; `handSeed`, when given and $HANDSEED was not set
  // explicitly, becomes the new $HANDSEED of a file that has one.
  void AddTo(dxf::PatchSet& patches, std::optional<std::uint64_t> handSeed) const;

 private:
  const dxf::DxfFile& file_;
  const dxf::Structure& structure_;
  std::vector<std::pair<std::string, std::vector<dxf::NewTag>>> edits_;
};

}  // namespace korvelin::engine::drawing
