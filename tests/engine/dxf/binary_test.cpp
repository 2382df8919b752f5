/*
 * Binary DXF is checked from two sides. Fixture drawings are loaded in both encodings and compared
 * tag by tag, each value by the kind its group code gives it. Then short byte strings, each broken
 * in its last tag, must make the loader throw an error that names the file and that tag's byte
 * offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/group_code.h"

namespace korvelin::engine::dxf {
namespace {

std::string Fixture(const std::string& name) {
  return std::string(KORVELIN_DXF_FIXTURES) + "/" + name;
}

// ezdxf wrote each drawing twice, as ASCII and as binary: both must give the same tags.
TEST(BinaryDxf, SameTagsAsTheAsciiTwin) {
  for (const char* version : {"r12", "r2000", "r2018"}) {
    SCOPED_TRACE(version);
    DxfFile ascii = DxfFile::Load(Fixture(std::string(version) + ".dxf"));
    DxfFile binary = DxfFile::Load(Fixture(std::string(version) + "_binary.dxf"));
    EXPECT_EQ(binary.Style().flavour, Flavour::kBinary);
    // Group codes take one byte in the R12 binary file and two in the later ones.
    EXPECT_EQ(binary.Style().codeWidth, std::string(version) == "r12" ? 1 : 2);
    EXPECT_EQ(binary.Version(), ascii.Version());
    ASSERT_EQ(binary.TagCount(), ascii.TagCount());
    for (std::size_t i = 0; i < ascii.TagCount(); ++i) {
      ASSERT_EQ(binary.Code(i), ascii.Code(i)) << "tag " << i;
      switch (KindOfCode(ascii.Code(i))) {
        case ValueKind::kDouble:
          // The tolerance is absolute near zero and relative for large values: 1e-9 at 0, about
          // 1e-6 at 1000.
          ASSERT_NEAR(binary.Double(i), ascii.Double(i), 1e-9 * (1 + std::fabs(ascii.Double(i))))
              << "tag " << i;
          break;
        case ValueKind::kInt16:
        case ValueKind::kInt32:
        case ValueKind::kInt64:
        case ValueKind::kBool:
          ASSERT_EQ(binary.Integer(i), ascii.Integer(i)) << "tag " << i;
          break;
        case ValueKind::kBinary:
          break;  // hex text against raw bytes
        default:
          // ezdxf stamps each save with the time ("0.18.1 @ 2026-...") and a new $VERSIONGUID.
          if (std::string t = ascii.Text(i);
              t.find(" @ ") == std::string::npos && !(t.size() == 38 && t.front() == '{')) {
            ASSERT_EQ(binary.Text(i), ascii.Text(i)) << "tag " << i;
          }
      }
    }
  }
}

TEST(BinaryDxf, TruncatedOrOversizedValuesFailWithTheirOffset) {
  // The lengths are explicit because a string built from the bare literal would end at its first
  // NUL.
  const std::string sentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
  const std::string section =
      std::string("\0\0SECTION\0", 10) + std::string("\x02\0ENTITIES\0", 11);
  struct Case {
    const char* label;
    std::string bytes;
    const char* fragment;
    // Where the broken tag's group code starts, not where its value gives out: 22 bytes of
    // sentinel plus 10 + 11 of section head, so 43.
    std::size_t offset;
  };
  // Codes are two bytes, low byte first: 0x36 0x01 is 310 and 0xf4 0x01 is 500. The chunk
  // announces 0x7f, or 127 bytes, and two follow; the double has two of its eight.
  const Case cases[] = {
      {"string without NUL", sentinel + section + std::string("\0\0LIN", 5),
       "without its terminating NUL", 22 + 21},
      {"chunk longer than the file", sentinel + section + std::string("\x36\x01\x7f\x01\x02", 5),
       "runs past the end of the file", 22 + 21},
      {"double cut off", sentinel + section + std::string("\x0a\0\x01\x02", 4),
       "value of group code 10", 22 + 21},
      {"undefined group code", sentinel + section + std::string("\xf4\x01x", 3),
       "bad group code 500", 22 + 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      DxfFile::FromBytes(c.bytes, "cut.dxf");
      ADD_FAILURE() << "no error";
    } catch (const DxfError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("cut.dxf, byte offset " + std::to_string(c.offset)),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace korvelin::engine::dxf
