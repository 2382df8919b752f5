// A field of a record kind, declared once: its group code, the kind of its value and, for
// numbers, the value an absent field has.
//
// The decoders read a record's fields through these declarations, the setters and the builders
// of new records write them through the same ones, so a field's code is stated in one place
// (record_fields.h). A Field is a constant, not a value of a record: it holds no tags and knows
// nothing of where a record is. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drawing/tag_fields.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/structure.h"
#include "engine/dxf/tag.h"
#include "engine/geometry/shapes.h"

namespace korvelin::engine::drawing {

struct TextField {
  int code;
  dxf::NewTag Tag(std::string_view value) const { return dxf::NewTag::String(code, value); }
  // The first value before XDATA, empty when absent.
  std::string Read(const TagFields& f) const { return f.Str(code); }
  std::string At(const dxf::DxfFile& file, std::size_t tag) const { return file.Text(tag); }
};

struct RealField {
  int code;
  double absent = 0.0;
  dxf::NewTag Tag(double value) const { return dxf::NewTag::Real(code, value); }
  double Read(const TagFields& f) const { return f.Double(code, absent); }
  double At(const dxf::DxfFile& file, std::size_t tag) const { return file.Double(tag); }
};

struct IntField {
  int code;
  std::int64_t absent = 0;
  dxf::NewTag Tag(std::int64_t value) const { return dxf::NewTag::Integer(code, value); }
  std::int64_t Read(const TagFields& f) const { return f.Int(code, absent); }
  std::int64_t At(const dxf::DxfFile& file, std::size_t tag) const { return file.Integer(tag); }
};

struct BoolField {
  int code;
  bool absent = false;
  dxf::NewTag Tag(bool value) const { return dxf::NewTag::Integer(code, value ? 1 : 0); }
  bool At(const dxf::DxfFile& file, std::size_t tag) const { return file.Bool(tag); }
};

struct HandleField {
  int code;
  dxf::NewTag Tag(std::uint64_t value) const { return dxf::NewTag::Handle(code, value); }
  std::uint64_t At(const dxf::DxfFile& file, std::size_t tag) const { return file.Handle(tag); }
};

// A point: x at `code`, y at code + 10, z at code + 20 (2D points have no z).
struct PointField {
  int code;
  bool threeD = true;
  int YCode() const { return code + 10; }
  // The x, y (and z) tags of `p`.
  void Append(std::vector<dxf::NewTag>& tags, const geometry::Vec3& p) const {
    tags.push_back(dxf::NewTag::Real(code, p.x));
    tags.push_back(dxf::NewTag::Real(code + 10, p.y));
    if (threeD) tags.push_back(dxf::NewTag::Real(code + 20, p.z));
  }
  bool In(const TagFields& f) const { return f.Has(code); }
  geometry::Vec3 Read(const TagFields& f, geometry::Vec3 absent = {}) const {
    return f.Point(code, absent);
  }
};

// One row of a record kind's decoder: a tag of `code` stores its value into the record.
template <class Record>
struct FieldReader {
  int code;
  void (*read)(Record& record, const dxf::DxfFile& file, std::size_t tag);
};

// Applies `readers` to each tag of `range` in file order, so a later tag of a code wins.
template <class Record, std::size_t N>
void ReadEachField(const dxf::DxfFile& file, dxf::TagRange range,
                   const FieldReader<Record> (&readers)[N], Record& record) {
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const int code = file.Code(i);
    for (const FieldReader<Record>& r : readers) {
      if (r.code == code) {
        r.read(record, file, i);
        break;
      }
    }
  }
}

// Applies each of `readers` to the first tag of its code in `range`, when there is one.
template <class Record, std::size_t N>
void ReadFirstFields(const dxf::DxfFile& file, dxf::TagRange range,
                     const FieldReader<Record> (&readers)[N], Record& record) {
  for (const FieldReader<Record>& r : readers) {
    if (std::size_t i = dxf::FindCode(file, range, r.code); i != dxf::kNoTag) {
      r.read(record, file, i);
    }
  }
}

}  // namespace korvelin::engine::drawing
