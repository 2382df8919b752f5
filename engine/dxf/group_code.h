// The one table of what kind of value each DXF group code carries, and the names of the
// structural codes. The tag reader, the typed accessors and the tag writer all consult it, so a
// code's kind is stated exactly once. Pure functions; safe from any thread.
#pragma once

#include <cstdint>

namespace korvelin::engine::dxf {

enum class ValueKind : std::uint8_t {
  kUnknown,  // a code no DXF version defines; ASCII keeps it as raw text, binary cannot read it
  kString,
  kDouble,
  kInt16,
  kInt32,
  kInt64,
  kBool,    // 290-299: one byte in binary files, "0"/"1" in ASCII
  kHandle,  // hexadecimal text in both flavours
  kBinary,  // hexadecimal text in ASCII; length byte + bytes in binary
};

// Structural codes with a meaning of their own.
inline constexpr int kStructureCode = 0;  // SECTION, ENDSEC, entity and object types, EOF
inline constexpr int kNameCode = 2;       // section, table, block and record names
inline constexpr int kHandleCode = 5;
inline constexpr int kDimStyleHandleCode = 105;
inline constexpr int kVariableCode = 9;    // header variable names
inline constexpr int kSubclassCode = 100;  // subclass markers ("AcDbEntity")
inline constexpr int kAppDataCode = 102;   // "{ACAD_REACTORS" ... "}"
inline constexpr int kOwnerCode = 330;
inline constexpr int kCommentCode = 999;
inline constexpr int kXDataAppCode = 1001;
inline constexpr int kMaxGroupCode = 1071;

// The kind of value `code` carries; kUnknown for codes outside every defined range.
ValueKind KindOfCode(int code);

// Number of bytes a fixed-size value takes in a binary file; 0 for strings, handles and binary
// chunks, whose size is in the data.
int BinaryValueSize(ValueKind kind);

}  // namespace korvelin::engine::dxf
