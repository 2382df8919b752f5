// The changes made to the file's own tags: values replaced in place, fields added to a record,
// and tags (whole records, dictionary entries) inserted after a tag. Save turns them into a
// dxf::PatchSet; the original tags are never touched.
//
// Keyed by tag index, so a second edit of the same value or field replaces the first. It is not
// a record model: it knows codes and places, not what a field means. One thread, like the
// Drawing that owns it.
#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "engine/dxf/dxf_file.h"
#include "engine/dxf/lossless_writer.h"
#include "engine/dxf/structure.h"
#include "engine/dxf/tag.h"

namespace korvelin::engine::drawing {

class RecordEdits {
 public:
  // Sets the field `tag.code` of a record whose own tags are `fields`: its first value there is
  // replaced in place, or, when the record has no such field, the tag goes after `anchor`.
  void SetField(const dxf::DxfFile& file, dxf::TagRange fields, std::size_t anchor,
                dxf::NewTag tag);
  // Replaces the value of tag `index` (its code stays).
  void ReplaceValue(std::size_t index, dxf::NewTag tag);
  // Inserts `tags` after tag `anchor`, after what earlier calls inserted there.
  void InsertAfter(std::size_t anchor, const std::vector<dxf::NewTag>& tags);

  // Adds every change to `patches`: replaced values, then added fields, then inserted tags.
  void AddTo(dxf::PatchSet& patches) const;

 private:
  std::map<std::size_t, dxf::NewTag> values_;
  std::map<std::pair<std::size_t, int>, dxf::NewTag> fields_;  // (anchor tag, code)
  std::map<std::size_t, std::vector<dxf::NewTag>> inserts_;    // anchor tag -> tags
};

}  // namespace korvelin::engine::drawing
