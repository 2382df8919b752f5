// The lossless writer: a loaded file's bytes with patches applied, saved atomically.
//
// A PatchSet lists changes against the original tags: replace a tag's value, replace a range of
// tags, insert new tags after a tag. Everything between patches is copied byte for byte, so a
// file saved with no patches is identical to the original and a changed file differs only
// where it was changed. SaveAtomically (atomic_save.h) puts the result on disk. A PatchSet is a
// plain value; one thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dxf/atomic_save.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/structure.h"
#include "engine/dxf/tag.h"

namespace korvelin::engine::dxf {

// A patched file as the pieces it is made of, in order: views of the original bytes between the
// patches (valid as long as the DxfFile) and the patches' own bytes (held here), so that saving
// a changed drawing needs no copy of the whole file. Move-only (its pieces point into its own
// strings); one thread.
class RenderedFile {
 public:
  RenderedFile() = default;
  RenderedFile(RenderedFile&&) noexcept = default;
  RenderedFile& operator=(RenderedFile&&) noexcept = default;
  RenderedFile(const RenderedFile&) = delete;
  RenderedFile& operator=(const RenderedFile&) = delete;

  std::span<const std::string_view> Pieces() const { return pieces_; }
  std::size_t Size() const;
  std::string Join() const;

 private:
  friend class PatchSet;
  std::vector<std::string> edits_;
  std::vector<std::string_view> pieces_;
};

class PatchSet {
 public:
  // Replaces the value of tag `index`; `value.code` must equal the tag's code. A later call for
  // the same tag wins.
  void ReplaceValue(std::size_t index, NewTag value);
  // Replaces tags [range) by `tags` (which may be empty to remove them). Ranges must not overlap
  // one another or a replaced value.
  void ReplaceTags(TagRange range, std::vector<NewTag> tags);
  // Inserts `tags` right after tag `index`; several insertions after one tag keep call order.
  void InsertAfter(std::size_t index, std::vector<NewTag> tags);

  bool Empty() const { return values_.empty() && ranges_.empty() && inserts_.empty(); }

  // The file's bytes with the patches applied. Throws DxfError for overlapping patches or a
  // tag the file cannot hold (see TagWriter).
  RenderedFile RenderPieces(const DxfFile& file) const;
  // The same joined into one string.
  std::string Render(const DxfFile& file) const;

 private:
  std::map<std::size_t, NewTag> values_;
  std::map<std::size_t, std::pair<std::size_t, std::vector<NewTag>>> ranges_;  // begin -> end, tags
  std::map<std::size_t, std::vector<NewTag>> inserts_;
};

}  // namespace korvelin::engine::dxf
