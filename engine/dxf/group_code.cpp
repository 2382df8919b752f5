/*
 * Looks a group code up in a sorted table of code ranges to find its value kind, and separately
 * maps a kind to its width in bytes when that is fixed; neither function keeps state.
 */
#include "engine/dxf/group_code.h"

namespace korvelin::engine::dxf {

ValueKind KindOfCode(int code) {
  struct Range {
    int first;
    int last;
    ValueKind kind;
  };
  // Ordered by first code; gaps are codes no version defines.
  static constexpr Range kRanges[] = {
      {0, 4, ValueKind::kString},       {5, 5, ValueKind::kHandle},
      {6, 9, ValueKind::kString},       {10, 59, ValueKind::kDouble},
      {60, 79, ValueKind::kInt16},      {90, 99, ValueKind::kInt32},
      {100, 102, ValueKind::kString},   {105, 105, ValueKind::kHandle},
      {110, 149, ValueKind::kDouble},   {160, 169, ValueKind::kInt64},
      {170, 179, ValueKind::kInt16},    {210, 239, ValueKind::kDouble},
      {270, 289, ValueKind::kInt16},    {290, 299, ValueKind::kBool},
      {300, 309, ValueKind::kString},   {310, 319, ValueKind::kBinary},
      {320, 369, ValueKind::kHandle},   {370, 389, ValueKind::kInt16},
      {390, 399, ValueKind::kHandle},   {400, 409, ValueKind::kInt16},
      {410, 419, ValueKind::kString},   {420, 429, ValueKind::kInt32},
      {430, 439, ValueKind::kString},   {440, 459, ValueKind::kInt32},
      {460, 469, ValueKind::kDouble},   {470, 479, ValueKind::kString},
      {480, 481, ValueKind::kHandle},   {999, 1003, ValueKind::kString},
      {1004, 1004, ValueKind::kBinary}, {1005, 1005, ValueKind::kHandle},
      {1006, 1009, ValueKind::kString}, {1010, 1059, ValueKind::kDouble},
      {1060, 1070, ValueKind::kInt16},  {1071, 1071, ValueKind::kInt32},
  };
  for (const Range& r : kRanges) {
    // This early exit relies on the ranges being ascending and disjoint: code 85 is past 60-79 and
    // below 90, so it lies in a gap. A range added out of order could be hidden by it. Negative
    // codes leave here at the first range.
    if (code < r.first) return ValueKind::kUnknown;
    if (code <= r.last) return r.kind;
  }
  // Reached only by codes above the last range, from 1072 up.
  return ValueKind::kUnknown;
}

int BinaryValueSize(ValueKind kind) {
  switch (kind) {
    case ValueKind::kDouble:
    case ValueKind::kInt64:
      return 8;
    case ValueKind::kInt32:
      return 4;
    case ValueKind::kInt16:
      return 2;
    case ValueKind::kBool:
      return 1;
    // kUnknown gives 0 too, so 0 alone does not tell a variable size from an undefined code.
    default:
      return 0;
  }
}

}  // namespace korvelin::engine::dxf
