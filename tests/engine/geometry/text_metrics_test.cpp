/*
 * Checks how single-line and multi-line texts are laid out, measured and stripped of inline codes.
 * Most tests use a small font built in memory, whose round widths let positions be worked out by
 * hand. Expected boxes cover the ink, while justification, wrapping and the start of the next run
 * follow the pen's advance, so the two differ by the side gaps of the glyphs. Layout tests look at
 * the runs from LayoutText, and extents tests at the box that ExtentsOf gives for the same shapes.
 */
#include "engine/geometry/text_metrics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../fonts/shape_font_writer.h"
#include "engine/fonts/face.h"
#include "engine/fonts/font_library.h"
#include "engine/fonts/shape_font.h"
#include "engine/geometry/extents.h"
#include "geometry_matchers.h"

namespace korvelin::engine::geometry {
namespace {

// A shape font whose glyphs are easy to reckon with: above 10, below 3; capitals ink x 1..7,
// y 0..10 and advance 8; lower case ink x 1..7, y 0..6; "g" reaches 3 below the baseline; the
// space advances 4. Per unit of height: capitals 0.1..0.7 of an advance of 0.8.
const fonts::Face& TestFace() {
  // Built on first use and kept until the program ends, because shapes hold a plain pointer to the
  // face. One shared object also lets the font-change test compare addresses.
  static const std::unique_ptr<fonts::Face> face = [] {
    using fonts::testing::Codes;
    const Codes capital = {2, 8, 1, 0, 1, 0xA4, 0x60, 0xAC, 0x68, 2, 8, 7, 0, 0};
    const Codes lower = {2, 8, 1, 0, 1, 0x64, 0x60, 0x6C, 0x68, 2, 8, 7, 0, 0};
    const Codes g = {2, 8, 1, 0, 1, 0x3C, 0x60, 0x94, 2, 8, 1, 0xFA, 0};
    fonts::testing::Shapes shapes = {{' ', {2, 8, 4, 0, 0}}, {'g', g}, {'?', capital}};
    // Only the capitals, a to g, the space and the question mark have glyphs, so a new case that
    // needs other characters must add them here first.
    for (char c = 'A'; c <= 'Z'; ++c) shapes[static_cast<unsigned char>(c)] = capital;
    for (char c = 'a'; c <= 'f'; ++c) shapes[static_cast<unsigned char>(c)] = lower;
    return fonts::ReadShapeFont(fonts::testing::ShapesFont(shapes, 10, 3), "test.shx");
  }();
  return *face;
}

// "AB" advances 1.6 and inks from 0.1 to 1.5.
constexpr double kAB = 1.6;

// The height and width factor keep their defaults, and the expected numbers count on both being 1.
// Pass hasAlign together with align, since the point alone does not switch the anchor.
TextShape Text(std::string s, int h72 = 0, int v73 = 0, Vec3 align = {}, bool hasAlign = false) {
  TextShape t;
  t.text = std::move(s);
  t.horizontalJustification = h72;
  t.verticalJustification = v73;
  t.alignPoint = align;
  t.hasAlignPoint = hasAlign;
  t.font = &TestFace();
  return t;
}

struct TextCase {
  std::string name;
  TextShape text;
  Box expected;
};

// Works on a copy and returns it, so a case can change a field or two inside the value list. The
// edit is a plain function pointer, so the lambdas passed in cannot capture anything.
TextShape With(TextShape t, void (*edit)(TextShape&)) {
  edit(t);
  return t;
}

class TextExtentsTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextExtentsTest, FollowsJustificationAndFlags) {
  EXPECT_TRUE(BoxNear(ExtentsOf(GetParam().text), GetParam().expected, 1e-9));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextExtentsTest,
    ::testing::Values(
        TextCase{"LeftBaseline", Text("AB"), MakeBox(0.1, 0, 1.5, 1)},
        TextCase{"DescenderBelowBaseline", Text("gg"), MakeBox(0.1, -0.3, 1.5, 0.6)},
        TextCase{"LowerCaseStaysBelowTheCapHeight", Text("abc"), MakeBox(0.1, 0, 2.3, 0.6)},
        TextCase{"Rotated90", With(Text("AB"), [](TextShape& s) { s.rotation = 90; }),
                 MakeBox(-1, 0.1, 0, 1.5)},
        TextCase{"WidthFactorAndHeight",
                 With(Text("AB"),
                      [](TextShape& s) {
                        // Twice the height at half the width factor leaves the advance at 1.6, so
                        // only the top of the box moves.
                        s.height = 2;
                        s.widthFactor = 0.5;
                      }),
                 MakeBox(0.1, 0, 1.5, 2)},
        TextCase{"RightAnchorsAtAlignPoint", Text("AB", 2, 0, {10, 0, 0}, true),
                 MakeBox(8.5, 0, 9.9, 1)},
        TextCase{"CenterTop", Text("AB", 1, 3, {0, 0, 0}, true), MakeBox(-0.7, -1, 0.7, 0)},
        TextCase{"Middle", Text("AB", 4, 0, {0, 0, 0}, true), MakeBox(-0.7, -0.5, 0.7, 0.5)},
        TextCase{"LeftMidUsesAlignPoint", Text("AB", 0, 2, {5, 5, 0}, true),
                 MakeBox(5.1, 4.5, 6.5, 5.5)},
        // Bottom alignment raises the baseline by the font's descent (below 3 of above 10).
        TextCase{"BottomLeavesRoomForDescenders", Text("AB", 0, 1, {0, 0, 0}, true),
                 MakeBox(0.1, 0.3, 1.5, 1.3)},
        TextCase{"AlignedScalesHeight", Text("AB", 3, 0, {4, 0, 0}, true),
                 MakeBox(0.25, 0, 3.75, 2.5)},
        TextCase{"FitKeepsHeight", Text("AB", 5, 0, {4, 0, 0}, true), MakeBox(0.25, 0, 3.75, 1)},
        TextCase{"FitAlongDiagonal", Text("AB", 5, 3, {3, 4, 0}, true),
                 MakeBox(-0.6125, 0.25, 2.8125, 4.35)},
        TextCase{"AlignedWithoutAlignPointIsLeft", Text("AB", 3), MakeBox(0.1, 0, 1.5, 1)},
        TextCase{"Oblique45LeansRight", With(Text("AB"), [](TextShape& s) { s.oblique = 45; }),
                 MakeBox(0.1, 0, 2.5, 1)},
        TextCase{"BackwardMirrorsAboutInsert",
                 With(Text("AB"), [](TextShape& s) { s.backward = true; }),
                 MakeBox(-1.5, 0, -0.1, 1)},
        TextCase{"UpsideDownMirrorsAboutBaseline",
                 With(Text("AB"), [](TextShape& s) { s.upsideDown = true; }),
                 MakeBox(0.1, -1, 1.5, 0)},
        TextCase{"UpsideDownTopHangsAboveAnchor",
                 With(Text("AB", 0, 3, {0, 0, 0}, true), [](TextShape& s) { s.upsideDown = true; }),
                 MakeBox(0.1, 0, 1.5, 1)}),
    [](const auto& testInfo) { return testInfo.param.name; });

// Spaces move the pen but draw nothing, so the extents are empty even though the text has an
// advance.
TEST(TextExtentsTest, SpacesAloneInkNothing) {
  EXPECT_TRUE(ExtentsOf(Text("   ")).Empty());
  EXPECT_TRUE(ExtentsOf(Text("")).Empty());
}

// A width of 0 turns wrapping off, so only explicit paragraph breaks start new lines.
MTextShape MText(std::string s, int attachment, double width = 0.0) {
  MTextShape m;
  m.font = &TestFace();
  m.text = std::move(s);
  m.attachment = attachment;
  m.referenceWidth = width;
  return m;
}

TEST(MTextExtentsTest, AttachmentPointsPlaceTwoLines) {
  // Two lines of "AB": baselines at -1 and -1 - 5/3 below the top; the block's bottom lies the
  // font's descent (0.3) below the last baseline. The extents are the ink of the lines.
  const double lastBaseline = -1.0 - 5.0 / 3.0;
  const double blockBottom = lastBaseline - 0.3;
  // Ink limits for left, center and right columns: 0.1 to 1.5, shifted left by nothing, half the
  // advance (0.8) or all of it (1.6).
  const double xs[3][2] = {{0.1, 1.5}, {-0.7, 0.7}, {-1.5, -0.1}};
  // How far the block moves up for top, middle and bottom rows. Its height is 1 + 5/3 + 0.3 =
  // 2.967, so the middle row moves by 1.483. The descent counts here although "AB" has no ink in
  // it.
  const double shifts[3] = {0, -blockBottom / 2, -blockBottom};
  for (int attachment = 1; attachment <= 9; ++attachment) {
    SCOPED_TRACE(attachment);
    // Attachments count along the rows from the top left: 5 gives row 1 and column 1, the very
    // middle.
    const int row = (attachment - 1) / 3;
    const int column = (attachment - 1) % 3;
    const Box expected =
        MakeBox(xs[column][0], lastBaseline + shifts[row], xs[column][1], shifts[row]);
    EXPECT_TRUE(BoxNear(ExtentsOf(MText("AB\\PAB", attachment)), expected, 1e-9));
  }
}

TEST(MTextExtentsTest, RotationAndSpacingFactor) {
  MTextShape m = MText("AB\\PAB", 1);
  m.rotation = 90;
  // The factor stretches the distance between baselines from 5/3 to 10/3 but leaves the first line
  // where it was.
  m.lineSpacingFactor = 2;
  m.insert = {10, 0, 0};
  // Reading upwards, the lines stack towards +x: top at x = 10, last baseline 1 + 2·5/3 in.
  EXPECT_TRUE(BoxNear(ExtentsOf(m), MakeBox(10, 0.1, 10 + 1 + 10.0 / 3.0, 1.5), 1e-9));
}

struct WrapCase {
  std::string name;
  std::string text;
  double width;
  std::vector<std::string> lines;
};

class MTextWrapTest : public ::testing::TestWithParam<WrapCase> {};

// Only the line texts are compared. The space at a break belongs to neither line, and a word wider
// than the limit is kept whole on a line of its own.
TEST_P(MTextWrapTest, BreaksBetweenWords) {
  std::vector<std::string> got;
  for (const TextLine& line : LayoutText(MText(GetParam().text, 1, GetParam().width))) {
    got.push_back(line.text);
  }
  EXPECT_EQ(got, GetParam().lines);
}

// "aa bb" advances 4 × 0.8 + 0.4 = 3.6, "aa bb cc" 6.0.
INSTANTIATE_TEST_SUITE_P(
    Wrapping, MTextWrapTest,
    ::testing::Values(
        WrapCase{"NoWidthNoWrap", "aa bb cc", 0, {"aa bb cc"}},
        WrapCase{"WrapsAtWidth", "aa bb cc", 4, {"aa bb", "cc"}},
        WrapCase{"ExactFitStays", "aa bb", 3.6, {"aa bb"}},
        WrapCase{"LongWordOverflowsAlone", "abcdefab cd", 1, {"abcdefab", "cd"}},
        WrapCase{"EveryWordItsOwnLine", "aa bb cc", 1, {"aa", "bb", "cc"}},
        WrapCase{"ParagraphsWrapOnTheirOwn", "aa bb\\Pcc dd ee", 4, {"aa bb", "cc dd", "ee"}},
        WrapCase{"FormatCodesDoNotCount", "{\\C1;aa} \\C1;bb cc", 4, {"aa bb", "cc"}},
        // A narrower width factor fits a word more on the line.
        WrapCase{"WidthFactorChangesWidths", "\\W0.5;aa bb cc", 4, {"aa bb cc"}}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(MTextLayoutTest, InlineHeightMakesRunsAndLowersTheBaseline) {
  const std::vector<TextLine> runs = LayoutText(MText("A{\\H2x;B}C", 1));
  // A change of height starts a new run on the same line, so one line of text gives three entries.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "A");
  EXPECT_EQ(runs[1].text, "B");
  EXPECT_EQ(runs[2].text, "C");
  EXPECT_DOUBLE_EQ(runs[1].height, 2.0);
  EXPECT_DOUBLE_EQ(runs[2].height, 1.0);  // the group's end restores the height
  // The runs of a line share one baseline, which the tallest sets: with a height of 2 it lies 2
  // below the top, and the smaller letters stand on it too.
  for (const TextLine& run : runs) EXPECT_DOUBLE_EQ(run.start.y, -2.0);  // tallest run's top at 0
  EXPECT_TRUE(PointNear(runs[1].start, {0.8, -2.0}, 1e-12));
  // The doubled "B" advances 1.6, so "C" starts at 0.8 + 1.6 = 2.4.
  EXPECT_TRUE(PointNear(runs[2].start, {0.8 + 2 * 0.8, -2.0}, 1e-12));
}

TEST(MTextLayoutTest, StackedFractionStandsAboveAndBelowTheMiddle) {
  // "A", then A over B at 0.7 of the height, 0.2 apart about half the cap height.
  const std::vector<TextLine> runs = LayoutText(MText("A\\SA/B;", 1));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].text, "A");
  EXPECT_EQ(runs[2].text, "B");
  EXPECT_DOUBLE_EQ(runs[1].height, 0.7);
  // The first baseline is at -1 and the middle of the capitals 0.5 above it. Half the gap more
  // puts the numerator's baseline at 0.6.
  EXPECT_TRUE(PointNear(runs[1].start, {0.8, -1.0 + 0.6}, 1e-12));
  // The denominator's top is half the gap below the middle, at 0.4, and its baseline a further 0.7
  // down, at -0.3.
  EXPECT_TRUE(PointNear(runs[2].start, {0.8, -1.0 - 0.3}, 1e-12));
  const Box box = ExtentsOf(MText("A\\SA/B;", 1));
  // The numerator rises above the top of the block, because the first baseline is placed by the
  // main text and not by the fraction.
  EXPECT_NEAR(box.maxY, 0.3, 1e-12);   // the numerator's top: 1.3 above the first baseline
  EXPECT_NEAR(box.minY, -1.3, 1e-12);  // the denominator's baseline
  EXPECT_NEAR(box.maxX, 0.8 + 0.7 * 0.7, 1e-12);
}

TEST(MTextLayoutTest, InlineFontChangeMeasuresWithThatFont) {
  // The library is shared by the whole process, so this empty sink stays in place for tests that
  // run later.
  fonts::FontLibrary::Shared().SetReportSink([](const std::string&) {});
  const std::vector<TextLine> runs = LayoutText(MText("A{\\fLiberation Sans|b0|i0;A}A", 1));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].face, &TestFace());
  EXPECT_EQ(runs[1].face->Name(), "Liberation Sans");
  // Closing the group brings back the very same face object, not just one of the same name.
  EXPECT_EQ(runs[2].face, &TestFace());
  // Equal advances would mean that the run was still measured with the outer font.
  EXPECT_NE(runs[1].advance, runs[0].advance);
}

TEST(TextLayoutTest, FitRunSpansTheAlignmentPoints) {
  // The text runs from the default insertion point at the origin to (0, 8), so it reads straight
  // up. The width factor becomes 8 / 1.6 = 5, which puts the right end of the ink at 1.5 · 5 =
  // 7.5, while the height stays 1.
  const std::vector<TextLine> lines = LayoutText(Text("AB", 5, 0, {0, 8, 0}, true));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0].rotation, 90.0);
  EXPECT_DOUBLE_EQ(lines[0].advance, 8.0);
  EXPECT_DOUBLE_EQ(lines[0].widthFactor, 8.0 / kAB);
  EXPECT_DOUBLE_EQ(lines[0].inkRight, 1.5 * 8.0 / kAB);
  EXPECT_DOUBLE_EQ(lines[0].height, 1.0);
}

struct PlainCase {
  std::string raw;
  std::string plain;
};

class MTextPlainTextTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(MTextPlainTextTest, StripsInlineCodes) {
  EXPECT_EQ(MTextPlainText(GetParam().raw), GetParam().plain);
}

// The raw strings hold characters that test names may not have, so the cases go by their index.
// The three kinds of stack all flatten to a slash. An unknown code loses only its backslash, a
// lone backslash at the end stays, and a closing brace without a partner is dropped.
INSTANTIATE_TEST_SUITE_P(
    Codes, MTextPlainTextTest,
    ::testing::Values(
        PlainCase{"one\\Ptwo", "one\ntwo"}, PlainCase{"a\\~b", "a b"},
        PlainCase{"\\\\ \\{ \\}", "\\ { }"}, PlainCase{"{\\fArial|b1|i0|c0|p34;Title}", "Title"},
        PlainCase{"\\Fromans.shx;x", "x"}, PlainCase{"\\H2.5;big\\H0.8x;small", "bigsmall"},
        PlainCase{"\\W0.8;\\Q15;\\T1.2;\\A1;t", "t"}, PlainCase{"\\C1;red\\c255;blue", "redblue"},
        PlainCase{"\\pxi-3,l3,t4;item", "item"},
        PlainCase{"\\Lunder\\l \\Oover\\o \\Kstrike\\k", "under over strike"},
        PlainCase{"\\S1^2; \\S3/4; \\S5#6;", "1/2 3/4 5/6"}, PlainCase{"12\\X34", "12\n34"},
        PlainCase{"a^Ib", "a\tb"}, PlainCase{"line^Jnext", "line\nnext"},
        PlainCase{"{{nested}} groups}", "nested groups"},
        PlainCase{"\\H2", ""},  // a code cut off at the end takes the rest
        PlainCase{"trailing\\", "trailing\\"}, PlainCase{"\\Zunknown", "Zunknown"},
        PlainCase{"\xE4\xB8\xAD\xE6\x96\x87\\P\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87\n\xC3\xA9"}));

}  // namespace
}  // namespace korvelin::engine::geometry
