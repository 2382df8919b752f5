/*
 * Checks the readers for shape fonts, big fonts and stroke fonts, largely on tiny fonts built in
 * memory. A glyph's program moves a pen in font units, and the face divides by the font's above
 * value, so expected numbers are units over 10 where above is 10. The pen's end position gives the
 * advance, and only strokes with the pen down count as ink.
 */
#include "engine/fonts/shape_font.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/fonts/font_error.h"
#include "engine/fonts/stroke_font.h"
#include "shape_font_writer.h"

namespace korvelin::engine::fonts {
namespace {

using testing::BigFont;
using testing::Shapes;
using testing::ShapesFont;
using testing::Unifont;

// above 10, below 3; each glyph's ink and advance are in the comments, in font units.
Shapes TestShapes() {
  // Byte 2 lifts the pen, 1 lowers it, 8 moves by the next two signed bytes and 0 ends the glyph.
  // For I: move to (2, 0), pen down, 0xA4 draws 10 up, pen up, then 8 with 4 and 0xF6, which is
  // -10, ends at (6, 0), hence the advance of 6.
  return {
      {' ', {2, 8, 6, 0, 0}},                                      // advance 6, no ink
      {'I', {2, 8, 2, 0, 1, 0xA4, 2, 8, 4, 0xF6, 0}},              // x 2..2, y 0..10, advance 6
      {'g', {2, 8, 1, 0, 1, 0x3C, 0x40, 0x94, 2, 8, 2, 0xFA, 0}},  // x 1..5, y -3..6, advance 7
      {'O', {2, 8, 9, 5, 1, 10, 4, 0x00, 2, 8, 1, 0xFB, 0}},       // circle x 1..9, y 1..9, adv 10
      {'D', {1, 0xA4, 12, 0, 0xF6, 0x81, 2, 8, 7, 0, 0}},          // x 0..5, y 0..10, advance 7
      {'?', {2, 8, 1, 0, 1, 0xA4, 2, 8, 4, 0xF6, 0}},              // x 1..1, advance 5
      {'V',
       {14, 8, 50, 50, 2, 8, 2, 0, 1, 0xA4, 2, 8, 4, 0xF6, 0}},  // the 8 is for vertical text only
  };
}

struct GlyphCase {
  const char* text;
  double advance, minX, minY, maxX, maxY;
};

class ShapeGlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(ShapeGlyphTest, MeasuresStrokesInUnitsOfAbove) {
  const auto face = ReadShapeFont(ShapesFont(TestShapes(), 10, 3), "test.shx");
  const GlyphCase& c = GetParam();
  const RunMetrics m = face->Measure(c.text);
  EXPECT_NEAR(m.advance, c.advance, 1e-6);
  // Stops if nothing was drawn, because the bounds mean something only for a run with ink.
  ASSERT_TRUE(m.ink);
  EXPECT_NEAR(m.minX, c.minX, 2e-3);
  EXPECT_NEAR(m.minY, c.minY, 2e-3);
  EXPECT_NEAR(m.maxX, c.maxX, 2e-3);
  EXPECT_NEAR(m.maxY, c.maxY, 2e-3);
}

// In "I I" the advances 6 + 6 + 6 give 1.8, and the second stroke stands at 12 + 2 units, which is
// 1.4. The last case is U+00DC, which the font lacks, so it takes the 5 units of the question
// mark.
INSTANTIATE_TEST_SUITE_P(
    Glyphs, ShapeGlyphTest,
    ::testing::Values(GlyphCase{"I", 0.6, 0.2, 0.0, 0.2, 1.0},
                      GlyphCase{"g", 0.7, 0.1, -0.3, 0.5, 0.6},
                      GlyphCase{"O", 1.0, 0.1, 0.1, 0.9, 0.9},        // octant arc
                      GlyphCase{"D", 0.7, 0.0, 0.0, 0.5, 1.0},        // bulge arc
                      GlyphCase{"I I", 1.8, 0.2, 0.0, 1.4, 1.0},      // space advances
                      GlyphCase{"V", 0.6, 0.2, 0.0, 0.2, 1.0},        // vertical-only move skipped
                      GlyphCase{"\xC3\x9C", 0.5, 0.1, 0.0, 0.1, 1.0}  // missing: measured as ?
                      ));

TEST(ShapeFont, ReportsNameKindAndDescent) {
  const auto face = ReadShapeFont(ShapesFont(TestShapes(), 10, 3), "fonts/test.shx");
  EXPECT_EQ(face->Name(), "test.shx");
  EXPECT_EQ(face->Kind(), FaceKind::kShape);
  EXPECT_DOUBLE_EQ(face->Descent(), 0.3);
  EXPECT_TRUE(face->Has('I'));
  // Has answers for the font's own glyphs; the question mark that stands in when measuring does
  // not count.
  EXPECT_FALSE(face->Has('Z'));
}

TEST(ShapeFont, UnifontSubShapesUseTwoByteNumbers) {
  // In a Unifont the sub-shape command 7 is followed by two bytes, high byte first. A has no move
  // of its own, so its advance is the pen position the sub-shape leaves behind: 12 / 10.
  const Shapes shapes = {
      {0x4E2D, {1, 0xA0, 0xA4, 0xA8, 0xAC, 2, 8, 12, 0, 0}},  // a 10 box, advance 12
      {'A', {7, 0x4E, 0x2D, 0}},                              // draws U+4E2D
  };
  const auto face = ReadShapeFont(Unifont(shapes, 10, 2), "uni.shx");
  for (const char* text : {"\xE4\xB8\xAD", "A"}) {
    const RunMetrics m = face->Measure(text);
    EXPECT_NEAR(m.advance, 1.2, 1e-9) << text;
    EXPECT_NEAR(m.maxX, 1.0, 1e-9) << text;
    EXPECT_NEAR(m.maxY, 1.0, 1e-9) << text;
  }
}

TEST(ShapeFont, BigFontCharactersScaleToTheirOwnHeight) {
  const auto primary = ReadShapeFont(ShapesFont(TestShapes(), 10, 3), "test.shx");
  // A 10-unit square in a big font 20 high: half the text height.
  const auto big = ReadShapeFont(
      BigFont({{0x8140, {1, 0xA0, 0xA4, 0xA8, 0xAC, 2, 8, 10, 0, 0}}}, 20, 0), "big.shx");
  const auto combined = CombineWithBigFont(*primary, *big);
  const RunMetrics m = combined->Measure("I\xE8\x85\x80");  // I then U+8140
  // The square's 10 units are divided by the big font's 20, not by the primary's 10, which would
  // give 1.6 in all.
  EXPECT_NEAR(m.advance, 0.6 + 0.5, 1e-9);
  EXPECT_NEAR(m.maxX, 0.6 + 0.5, 1e-9);
  EXPECT_EQ(combined->Name(), "test.shx,big.shx");
}

TEST(ShapeFont, BrokenFilesFailNamingTheFile) {
  const std::string good = ShapesFont(TestShapes(), 10, 3);
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"not a font at all", "no signature line"},
      {"Test-86 glyphs 2.0\r\n\x1A", "unknown shape font signature"},
      {good.substr(0, 40), "the end of the file"},
      {ShapesFont({{'I', {0xA4, 0}}}, 0, 0), "above height is 0"},
      {ShapesFont({{'A', {7, 'A', 0}}}, 10, 0), "deeper than 16"},
      {ShapesFont({{'A', {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0}}}, 10, 0),
       "deeper than 16"},
  };
  // ReadShapeFont itself must fail, without any Measure. In one case A calls itself as a sub-shape
  // without end, in another it keeps saving the pen position with 5 and never restores it; both
  // run into the limit of 16.
  for (const auto& c : cases) {
    try {
      ReadShapeFont(c.bytes, "broken.shx");
      ADD_FAILURE() << c.expected;
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find("broken.shx"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(StrokeFont, DebianSubstituteHasCapHeightOneAndDescenders) {
  const auto face = OpenStrokeFont(std::string(kStrokeSubstitutePath));
  EXPECT_EQ(face->Kind(), FaceKind::kStroke);
  const RunMetrics h = face->Measure("H");
  EXPECT_NEAR(h.minY, 0.0, 1e-9);
  EXPECT_NEAR(h.maxY, 1.0, 1e-9);
  EXPECT_LT(face->Measure("g").minY, -0.3);
  EXPECT_LT(face->Measure("screw").maxY, 0.75);  // the x-height, not the cap height
}

TEST(StrokeFont, FoldedRecordsAreReadAndBadOnesRefused) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "    0  1JZ\n";  // U+0020..U+0047: bounds only
  text += "    0  3JZRF\nRT\n";                         // H, folded: x 0, y -12..2
  const auto face = ReadStrokeFont(text, "mini.jhf");
  EXPECT_NEAR(face->Measure("H").maxY, 1.0, 1e-9);
  // Coordinates are letters counted from R: J and Z are -8 and 8, so the width is 16, and F to T
  // spans 14, the cap height to divide by.
  EXPECT_NEAR(face->Measure("H").advance, 16.0 / 14.0, 1e-9);
  // H sets the scale, so a font without it cannot be used. The next two fail on the count: x is no
  // number, and 4 pairs are promised where one follows.
  EXPECT_THROW(ReadStrokeFont("    1  1JZ\n", "mini.jhf"), FontError);  // no H
  EXPECT_THROW(ReadStrokeFont("    1  xJZ\n", "bad.jhf"), FontError);
  EXPECT_THROW(ReadStrokeFont("    1  4JZ\n", "cut.jhf"), FontError);
}

}  // namespace
}  // namespace korvelin::engine::fonts
