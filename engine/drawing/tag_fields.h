// Read access to one record's tags for its decoder: by position, or the first tag of a code.
//
// A TagFields reads either views of the tags (TagValue, as for entities the session added) or a
// tag range of the file in place; the decoder does not care which. It is not a field table: it
// knows no record kind, only codes. Lookups by code stop at XDATA (1001). Cheap to make, keeps a
// reference to the file; one thread, like the file it reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/dxf/dxf_file.h"
#include "engine/dxf/group_code.h"
#include "engine/dxf/structure.h"
#include "engine/dxf/tag.h"
#include "engine/geometry/shapes.h"

namespace korvelin::engine::drawing {

// Read access to one entity's tags: views of them, or a tag range of the file read in place.
class TagFields {
 public:
  TagFields(const dxf::DxfFile& file, std::span<const dxf::TagValue> tags)
      : file_(file), views_(tags.data()), size_(tags.size()) {
    IndexCodes();
  }
  TagFields(const dxf::DxfFile& file, dxf::TagRange range)
      : file_(file), begin_(range.begin), size_(range.end - range.begin) {
    IndexCodes();
  }

  std::size_t Size() const { return size_; }
  int Code(std::size_t i) const {
    return views_ != nullptr ? views_[i].code : file_.Code(begin_ + i);
  }
  dxf::TagValue Value(std::size_t i) const {
    return views_ != nullptr ? views_[i] : file_.Value(begin_ + i);
  }
  double D(std::size_t i) const { return file_.Double(Value(i)); }
  std::int64_t I(std::size_t i) const { return file_.Integer(Value(i)); }
  std::string S(std::size_t i) const { return file_.Text(Value(i)); }
  std::uint64_t H(std::size_t i) const { return file_.Handle(Value(i)); }

  // First tag with `code` before XDATA, or npos.
  std::size_t Find(int code, std::size_t from = 1) const {
    if (from == 1 && code >= 0 && code < kIndexed) {
      std::uint32_t i = first_[static_cast<std::size_t>(code)];
      return i == kAbsent ? npos : i;
    }
    for (std::size_t i = from; i < size_; ++i) {
      if (Code(i) == dxf::kXDataAppCode) break;
      if (Code(i) == code) return i;
    }
    return npos;
  }
  double Double(int code, double fallback) const {
    std::size_t i = Find(code);
    return i == npos ? fallback : D(i);
  }
  std::int64_t Int(int code, std::int64_t fallback) const {
    std::size_t i = Find(code);
    return i == npos ? fallback : I(i);
  }
  std::string Str(int code) const {
    std::size_t i = Find(code);
    return i == npos ? std::string() : S(i);
  }
  bool Has(int code) const { return Find(code) != npos; }
  geometry::Vec3 Point(int code, geometry::Vec3 fallback = {}) const {
    std::size_t i = Find(code);
    if (i == npos) return fallback;
    return PointAt(i);
  }
  // The point whose x tag is at `i`; y and z follow it (codes +10, +20).
  geometry::Vec3 PointAt(std::size_t i) const {
    geometry::Vec3 p{D(i), 0.0, 0.0};
    int code = Code(i);
    for (std::size_t j = i + 1; j < size_ && j <= i + 2; ++j) {
      if (Code(j) == code + 10)
        p.y = D(j);
      else if (Code(j) == code + 20)
        p.z = D(j);
    }
    return p;
  }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  static constexpr int kIndexed = 100;
  static constexpr std::uint32_t kAbsent = static_cast<std::uint32_t>(-1);

  // One pass notes where each code below kIndexed first occurs before XDATA, so the many
  // single-field lookups of a decode cost nothing each.
  void IndexCodes() {
    first_.fill(kAbsent);
    for (std::size_t i = 1; i < size_; ++i) {
      int code = Code(i);
      if (code == dxf::kXDataAppCode) break;
      if (code < kIndexed && first_[static_cast<std::size_t>(code)] == kAbsent) {
        first_[static_cast<std::size_t>(code)] = static_cast<std::uint32_t>(i);
      }
    }
  }

  const dxf::DxfFile& file_;
  const dxf::TagValue* views_ = nullptr;
  std::size_t begin_ = 0;
  std::size_t size_ = 0;
  std::array<std::uint32_t, kIndexed> first_;
};

}  // namespace korvelin::engine::drawing
