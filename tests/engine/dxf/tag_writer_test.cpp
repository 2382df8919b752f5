#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/tag_writer.h"

namespace korvelin::engine::dxf {
namespace {

std::string Fixture(const std::string& name) {
  return std::string(KORVELIN_DXF_FIXTURES) + "/" + name;
}

template <typename T>
std::string Le(T v) {
  std::string out(sizeof v, '\0');
  std::memcpy(out.data(), &v, sizeof v);
  return out;
}

// The bytes of a group code in a binary file: two bytes, or in 1-byte files one byte with the
// FF escape before a 2-byte code from 255 on.
std::string Code(int code, int width) {
  if (width == 2) return Le(static_cast<std::uint16_t>(code));
  if (code < 255) return std::string(1, static_cast<char>(code));
  return "\xFF" + Le(static_cast<std::uint16_t>(code));
}

TEST(TagWriter, BinaryTagsInBothCodeWidths) {
  for (const char* name : {"r12_binary.dxf", "r2018_binary.dxf"}) {
    SCOPED_TRACE(name);
    DxfFile file = DxfFile::Load(Fixture(name));
    const int w = file.Style().codeWidth;
    ASSERT_EQ(w, std::string(name) == "r12_binary.dxf" ? 1 : 2);
    struct Case {
      NewTag tag;
      std::string value;  // the value's bytes after the code
    };
    const Case cases[] = {
        {NewTag::String(8, "FRAME"), std::string("FRAME\0", 6)},
        {NewTag::Real(10, -2.5), Le(-2.5)},
        {NewTag::Integer(70, -3), Le(std::int16_t{-3})},
        {NewTag::Integer(90, 70000), Le(std::int32_t{70000})},
        {NewTag::Handle(5, 0x2F), std::string("2F\0", 3)},
        {NewTag{310, "00FF10"}, std::string("\x03\x00\xFF\x10", 4)},
        {NewTag::Integer(290, 1), std::string("\x01", 1)},
        {NewTag::Real(239, 1.0), Le(1.0)},               // highest 1-byte code in use
        {NewTag::Integer(280, 7), Le(std::int16_t{7})},  // escaped in 1-byte files
        {NewTag::String(1001, "PE_URL"), std::string("PE_URL\0", 7)},
        {NewTag::Integer(1071, -1), Le(std::int32_t{-1})},
    };
    TagWriter writer(file);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.tag.code);
      std::string out;
      writer.Append(out, c.tag);
      EXPECT_EQ(out, Code(c.tag.code, w) + c.value);
    }
    // A tag the flavour cannot hold fails with the file's name.
    std::string out;
    EXPECT_THROW(writer.Append(out, NewTag{500, "x"}), DxfError);
    EXPECT_THROW(writer.Append(out, NewTag{310, std::string(2 * 128, 'A')}), DxfError);
    EXPECT_THROW(writer.Append(out, NewTag{70, "1.5"}), DxfError);
  }
}

}  // namespace
}  // namespace korvelin::engine::dxf
