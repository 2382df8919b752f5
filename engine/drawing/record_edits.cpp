/*
 * Collects edits in three ordered maps keyed by tag index and passes them to a PatchSet in AddTo,
 * which clears nothing here.
 */
#include "engine/drawing/record_edits.h"

namespace korvelin::engine::drawing {

void RecordEdits::SetField(const dxf::DxfFile& file, dxf::TagRange fields, std::size_t anchor,
                           dxf::NewTag tag) {
  if (std::size_t i = dxf::FindCode(file, fields, tag.code); i != dxf::kNoTag) {
    values_.insert_or_assign(i, std::move(tag));
  } else {
    const int code = tag.code;
    // Several absent fields can share one anchor, kept apart by code. The map hands them on by
    // ascending code, so 72 set before 70 is still passed on after it.
    fields_.insert_or_assign({anchor, code}, std::move(tag));
  }
}

void RecordEdits::ReplaceValue(std::size_t index, dxf::NewTag tag) {
  values_.insert_or_assign(index, std::move(tag));
}

void RecordEdits::InsertAfter(std::size_t anchor, const std::vector<dxf::NewTag>& tags) {
  auto& list = inserts_[anchor];
  list.insert(list.end(), tags.begin(), tags.end());
}

void RecordEdits::AddTo(dxf::PatchSet& patches) const {
  for (const auto& [index, tag] : values_) patches.ReplaceValue(index, tag);
  for (const auto& [key, tag] : fields_) patches.InsertAfter(key.first, {tag});
  for (const auto& [anchor, tags] : inserts_) patches.InsertAfter(anchor, tags);
}

}  // namespace korvelin::engine::drawing
