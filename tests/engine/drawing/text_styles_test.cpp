// Texts measured with the fonts their styles name: a shape font beside the drawing, a TrueType
// file that Debian substitutes, a family from the style's XDATA, and the Standard style for a
// text without a known style.
#include "engine/drawing/text_styles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../fonts/shape_font_writer.h"
#include "engine/drawing/drawing.h"
#include "engine/fonts/face.h"
#include "engine/fonts/font_library.h"

namespace korvelin::engine::drawing {
namespace {

namespace fs = std::filesystem;

// "code value|code value|..." as DXF lines; a value may be empty.
std::string Tags(const std::string& pairs) {
  std::string out;
  std::size_t pos = 0;
  while (pos < pairs.size()) {
    std::size_t end = pairs.find('|', pos);
    if (end == std::string::npos) end = pairs.size();
    const std::string pair = pairs.substr(pos, end - pos);
    const std::size_t space = pair.find(' ');
    out += pair.substr(0, space) + "\n" +
           (space == std::string::npos ? "" : pair.substr(space + 1)) + "\n";
    pos = end + 1;
  }
  return out;
}

class TextStylesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts::FontLibrary::Shared().SetReportSink([](const std::string&) {});
    folder_ = fs::temp_directory_path() /
              ("korvelin_styles_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    // A shape font whose "A" inks x 2..8 and y 0..10 of above 10, advancing 10.
    fonts::testing::WriteFile(
        folder_ / "Blocky.SHX",
        fonts::testing::ShapesFont({{'A', {2, 8, 2, 0, 1, 0xA4, 0x60, 0xAC, 2, 8, 2, 0, 0}}}, 10,
                                   2));
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::unique_ptr<Drawing> Open(const std::string& styles, const std::string& entities) {
    const std::string dxf = Tags(
        "0 SECTION|2 HEADER|9 $ACADVER|1 AC1015|0 ENDSEC|0 SECTION|2 TABLES|0 TABLE|2 STYLE|70 4|" +
        styles + "0 ENDTAB|0 ENDSEC|0 SECTION|2 ENTITIES|" + entities + "0 ENDSEC|0 EOF");
    std::ofstream(folder_ / "styles.dxf", std::ios::binary) << dxf;
    return Drawing::Open(folder_ / "styles.dxf");
  }

  fs::path folder_;
};

TEST_F(TextStylesTest, EachTextMeasuresWithItsStylesFont) {
  auto d = Open(
      "0 STYLE|2 Standard|70 0|3 blocky|4 |"
      "0 STYLE|2 Sans|70 0|3 C:\\Windows\\Fonts\\arial.ttf|4 |"
      "0 STYLE|2 Serif|70 0|3 |4 |1001 ACAD|1000 Liberation Serif|1071 0|"
      "0 STYLE|2 SHAPES|70 1|3 Sans|4 |",  // loads a shape file: not a text style
      "0 TEXT|5 A1|8 0|7 Standard|10 0|20 0|30 0|40 2|1 AA|"
      "0 TEXT|5 A2|8 0|7 sans|10 0|20 0|30 0|40 2|1 AA|"
      "0 TEXT|5 A3|8 0|7 Serif|10 0|20 0|30 0|40 2|1 AA|"
      "0 TEXT|5 A4|8 0|7 Unknown|10 0|20 0|30 0|40 2|1 AA|"
      "0 MTEXT|5 A5|8 0|7 SANS|10 0|20 0|30 0|40 2|1 AA|");
  auto faceOf = [&](std::uint64_t handle) -> const fonts::Face* {
    const geometry::Shape& shape = d->GetEntity(d->FindEntityId(handle)).shape;
    if (const auto* t = std::get_if<geometry::TextShape>(&shape)) return t->font;
    return std::get<geometry::MTextShape>(shape).font;
  };
  EXPECT_EQ(faceOf(0xA1)->Path(), folder_ / "Blocky.SHX");
  EXPECT_EQ(faceOf(0xA2)->Name(), "Liberation Sans");
  EXPECT_EQ(faceOf(0xA3)->Name(), "Liberation Serif");
  EXPECT_EQ(faceOf(0xA4), faceOf(0xA1));  // an unknown style is the Standard one
  EXPECT_EQ(faceOf(0xA5), faceOf(0xA2));
  // "AA" in the shape font at height 2: ink from 0.4 to 2 + 1.6, 2 high.
  const geometry::Box box = d->Extents(d->FindEntityId(0xA1));
  EXPECT_NEAR(box.minX, 0.4, 1e-9);
  EXPECT_NEAR(box.maxX, 3.6, 1e-9);
  EXPECT_NEAR(box.maxY, 2.0, 1e-9);
  // Extents of texts not kept by GetEntity use the same fonts.
  auto fresh =
      Open("0 STYLE|2 Standard|70 0|3 blocky.shx|4 |", "0 TEXT|5 B1|8 0|10 0|20 0|30 0|40 2|1 AA|");
  EXPECT_NEAR(fresh->Extents(fresh->FindEntityId(0xB1)).maxX, 3.6, 1e-9);
}

}  // namespace
}  // namespace korvelin::engine::drawing
