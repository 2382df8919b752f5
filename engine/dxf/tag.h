// Tags: one group code and its value.
//
// `Tag` is what the reader stores per tag of a loaded file: the code and where the value's bytes
// lie in the file buffer (for ASCII the value line without its line ending, for binary the raw
// value without a string's NUL or a chunk's length byte). It owns nothing and is valid as long as
// the DxfFile it came from. `TagValue` is a view of a value wherever it lives: in an ASCII buffer,
// in a binary buffer, or in a `NewTag`. `NewTag` is a tag made by the engine, its value in
// canonical text: UTF-8 strings, shortest round-trip decimals, decimal integers, upper-case hex
// handles and binary; the writer turns it into the file's own flavour and encoding.
// Values only; no locking needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvelin::engine::dxf {

// Eight bytes per tag: a million-entity drawing holds over ten million of them. Group codes go
// up to 1071 (11 bits); a value may be up to kMaxTagLength bytes, far beyond any DXF value.
// Trivial, with no initial values, so that an array of them can be made without writing it
// (the scan writes every tag from several threads).
struct Tag {
  std::uint32_t code : 11;
  std::uint32_t length : 21;  // of the value bytes
  std::uint32_t offset;       // of the value bytes in the file buffer
};
inline constexpr std::size_t kMaxTagLength = (std::size_t{1} << 21) - 1;

enum class ValueForm : std::uint8_t {
  kAsciiText,  // bytes of an ASCII value line, in the file's encoding
  kBinary,     // raw bytes of a binary file's value, in the file's encoding for strings
  kCanonical,  // a NewTag's text: UTF-8, numbers as decimal text
};

struct TagValue {
  int code = 0;
  std::string_view bytes;
  ValueForm form = ValueForm::kAsciiText;
};

struct NewTag {
  int code = 0;
  std::string text;

  TagValue View() const { return TagValue{code, text, ValueForm::kCanonical}; }

  // A string value (UTF-8); for codes whose kind is kString.
  static NewTag String(int code, std::string_view utf8);
  // A double, written with the shortest text that reads back exactly.
  static NewTag Real(int code, double value);
  // An integer of any integer or bool kind.
  static NewTag Integer(int code, std::int64_t value);
  // A handle in upper-case hex ("2F"); 0 is the null handle.
  static NewTag Handle(int code, std::uint64_t value);

  friend bool operator==(const NewTag&, const NewTag&) = default;
};

// A handle as the upper-case hex text DXF files use.
std::string FormatHandle(std::uint64_t handle);

}  // namespace korvelin::engine::dxf
