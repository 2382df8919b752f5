/*
 * Records changes by tag index and turns them into bytes only when rendering. RenderPieces
 * resolves each change to a byte range of the source, sorts the ranges and walks the source once,
 * emitting untouched stretches and new bytes in turn. Recording checks nothing, so a wrong code or
 * an overlap surfaces at rendering.
 */
#include "engine/dxf/lossless_writer.h"

#include <algorithm>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/group_code.h"
#include "engine/dxf/tag_writer.h"

namespace korvelin::engine::dxf {
namespace {

// Puts `bytes` in place of source bytes [begin, end); begin == end inserts without removing.
struct Edit {
  std::size_t begin;
  std::size_t end;
  std::string bytes;
  std::size_t order;  // call order among edits at the same place
};

}  // namespace

void PatchSet::ReplaceValue(std::size_t index, NewTag value) {
  values_.insert_or_assign(index, std::move(value));
}

// Keyed by the first tag, so a second call starting there replaces the earlier one even if its end
// differs.
void PatchSet::ReplaceTags(TagRange range, std::vector<NewTag> tags) {
  ranges_.insert_or_assign(range.begin, std::make_pair(range.end, std::move(tags)));
}

void PatchSet::InsertAfter(std::size_t index, std::vector<NewTag> tags) {
  auto& list = inserts_[index];
  list.insert(list.end(), std::make_move_iterator(tags.begin()),
              std::make_move_iterator(tags.end()));
}

RenderedFile PatchSet::RenderPieces(const DxfFile& file) const {
  std::string_view src = file.Bytes();
  TagWriter writer(file);
  std::vector<Edit> edits;
  std::size_t order = 0;
  for (const auto& [index, tag] : inserts_) {
    std::string bytes;
    writer.Append(bytes, tag);
    std::size_t at = file.TagEnd(index);
    edits.push_back(Edit{at, at, std::move(bytes), order++});
  }
  for (const auto& [index, tag] : values_) {
    if (index >= file.TagCount() || file.Code(index) != tag.code) {
      throw DxfError("replacing a value with a different group code (" + file.Name() + ")");
    }
    const Tag& t = file.Tags()[index];
    std::string bytes = writer.ValueBytes(tag);
    std::size_t begin = t.offset;
    if (file.Style().flavour == Flavour::kBinary && KindOfCode(tag.code) == ValueKind::kBinary) {
      begin -= 1;  // the length byte goes too
      // The size is taken before the insertion, so it does not count the length byte itself. A
      // 3-byte value replacing one at offset 100 becomes 4 bytes written from 99.
      bytes.insert(bytes.begin(), static_cast<char>(bytes.size()));
    }
    edits.push_back(Edit{begin, t.offset + t.length, std::move(bytes), order++});
  }
  for (const auto& [begin, rest] : ranges_) {
    const auto& [end, tags] = rest;
    std::string bytes;
    writer.Append(bytes, tags);
    edits.push_back(Edit{file.TagBegin(begin), file.TagEnd(end - 1), std::move(bytes), order++});
  }
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    if (a.begin != b.begin) return a.begin < b.begin;
    // An insert and a replacement can share a begin; with the replacement first, pos would already
    // be past the insert and the overlap check would throw.
    if ((a.begin == a.end) != (b.begin == b.end)) return a.begin == a.end;  // inserts first
    return a.order < b.order;
  });
  RenderedFile out;
  out.edits_.reserve(edits.size());
  // Moved in sorted order, so out.edits_[k] belongs to edits[k], of which only begin and end are
  // used below.
  for (Edit& e : edits) out.edits_.push_back(std::move(e.bytes));
  // Views into out.edits_ from here on: it is not changed again (moving it keeps its strings).
  std::size_t pos = 0;
  for (std::size_t k = 0; k < edits.size(); ++k) {
    const Edit& e = edits[k];
    // After an edit of [10, 20) pos is 20: an edit beginning at 15 throws, one at 20 passes.
    if (e.begin < pos) throw DxfError("overlapping changes to " + file.Name());
    if (e.begin > pos) out.pieces_.push_back(src.substr(pos, e.begin - pos));
    if (!out.edits_[k].empty()) out.pieces_.push_back(out.edits_[k]);
    pos = e.end;
  }
  // With no edits, the whole source becomes one piece here.
  if (pos < src.size()) out.pieces_.push_back(src.substr(pos));
  return out;
}

std::string PatchSet::Render(const DxfFile& file) const { return RenderPieces(file).Join(); }

std::size_t RenderedFile::Size() const {
  std::size_t size = 0;
  for (std::string_view piece : pieces_) size += piece.size();
  return size;
}

std::string RenderedFile::Join() const {
  std::string out;
  out.reserve(Size());
  for (std::string_view piece : pieces_) out += piece;
  return out;
}

}  // namespace korvelin::engine::dxf
