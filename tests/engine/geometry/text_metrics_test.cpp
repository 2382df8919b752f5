#include "engine/geometry/text_metrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/geometry/extents.h"
#include "geometry_matchers.h"

namespace korvelin::engine::geometry {
namespace {

// "AB" is two capitals of the width model: 2 × 0.667 of the height.
constexpr double kAB = 2 * 0.667;

TextShape Text(std::string s, int h72 = 0, int v73 = 0, Vec3 align = {}, bool hasAlign = false) {
  TextShape t;
  t.text = std::move(s);
  t.horizontalJustification = h72;
  t.verticalJustification = v73;
  t.alignPoint = align;
  t.hasAlignPoint = hasAlign;
  return t;
}

struct TextCase {
  std::string name;
  TextShape text;
  Box expected;
};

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
        TextCase{"LeftBaseline", Text("AB"), MakeBox(0, 0, kAB, 1)},
        TextCase{"DescenderBelowBaseline", Text("gy"), MakeBox(0, -0.2, 2 * 0.556, 1)},
        TextCase{"Rotated90", With(Text("AB"), [](TextShape& s) { s.rotation = 90; }),
                 MakeBox(-1, 0, 0, kAB)},
        TextCase{"WidthFactorAndHeight",
                 With(Text("AB"),
                      [](TextShape& s) {
                        s.height = 2;
                        s.widthFactor = 0.5;
                      }),
                 MakeBox(0, 0, kAB, 2)},
        TextCase{"RightAnchorsAtAlignPoint", Text("AB", 2, 0, {10, 0, 0}, true),
                 MakeBox(10 - kAB, 0, 10, 1)},
        TextCase{"CenterTop", Text("AB", 1, 3, {0, 0, 0}, true), MakeBox(-kAB / 2, -1, kAB / 2, 0)},
        TextCase{"Middle", Text("AB", 4, 0, {0, 0, 0}, true),
                 MakeBox(-kAB / 2, -0.5, kAB / 2, 0.5)},
        TextCase{"LeftMidUsesAlignPoint", Text("AB", 0, 2, {5, 5, 0}, true),
                 MakeBox(5, 4.5, 5 + kAB, 5.5)},
        TextCase{"BottomLeavesRoomForDescenders", Text("AB", 0, 1, {0, 0, 0}, true),
                 MakeBox(0, 0.2, kAB, 1.2)},
        TextCase{"AlignedScalesHeight", Text("AB", 3, 0, {4, 0, 0}, true),
                 MakeBox(0, 0, 4, 4 / kAB)},
        TextCase{"FitKeepsHeight", Text("AB", 5, 0, {4, 0, 0}, true), MakeBox(0, 0, 4, 1)},
        TextCase{"FitAlongDiagonal", Text("AB", 5, 3, {3, 4, 0}, true), MakeBox(-0.8, 0, 3, 4.6)},
        TextCase{"AlignedWithoutAlignPointIsLeft", Text("AB", 3), MakeBox(0, 0, kAB, 1)},
        TextCase{"Oblique45LeansRight", With(Text("AB"), [](TextShape& s) { s.oblique = 45; }),
                 MakeBox(0, 0, kAB + 1, 1)},
        TextCase{"BackwardMirrorsAboutInsert",
                 With(Text("AB"), [](TextShape& s) { s.backward = true; }), MakeBox(-kAB, 0, 0, 1)},
        TextCase{"UpsideDownMirrorsAboutBaseline",
                 With(Text("AB"), [](TextShape& s) { s.upsideDown = true; }),
                 MakeBox(0, -1, kAB, 0)},
        TextCase{"UpsideDownTopHangsAboveAnchor",
                 With(Text("AB", 0, 3, {0, 0, 0}, true), [](TextShape& s) { s.upsideDown = true; }),
                 MakeBox(0, 0, kAB, 1)}),
    [](const auto& testInfo) { return testInfo.param.name; });

MTextShape MText(std::string s, int attachment, double width = 0.0) {
  MTextShape m;
  m.text = std::move(s);
  m.attachment = attachment;
  m.referenceWidth = width;
  return m;
}

TEST(MTextExtentsTest, AttachmentPointsPlaceTwoLines) {
  // Two lines of "AB": baselines at -1 and -1 - 5/3 below the top; the block's bottom lies a
  // descent (0.2) below the last baseline.
  const double lastBaseline = -1.0 - 5.0 / 3.0;
  const double blockBottom = lastBaseline - 0.2;
  const double xs[3][2] = {{0, kAB}, {-kAB / 2, kAB / 2}, {-kAB, 0}};
  const double shifts[3] = {0, -blockBottom / 2, -blockBottom};
  for (int attachment = 1; attachment <= 9; ++attachment) {
    SCOPED_TRACE(attachment);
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
  m.lineSpacingFactor = 2;
  m.insert = {10, 0, 0};
  // Reading upwards, the lines stack towards +x: top at x = 10, last baseline 1 + 2·5/3 in.
  EXPECT_TRUE(BoxNear(ExtentsOf(m), MakeBox(10, 0, 10 + 1 + 10.0 / 3.0, kAB), 1e-9));
}

struct WrapCase {
  std::string name;
  std::string text;
  double width;
  std::vector<std::string> lines;
};

class MTextWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(MTextWrapTest, BreaksBetweenWords) {
  std::vector<std::string> got;
  for (const TextLine& line : LayoutText(MText(GetParam().text, 1, GetParam().width))) {
    got.push_back(line.text);
  }
  EXPECT_EQ(got, GetParam().lines);
}

// "aa bb" measures 4 × 0.556 + 0.333 = 2.557, "aa bb cc" 4.002.
INSTANTIATE_TEST_SUITE_P(
    Wrapping, MTextWrapTest,
    ::testing::Values(
        WrapCase{"NoWidthNoWrap", "aa bb cc", 0, {"aa bb cc"}},
        WrapCase{"WrapsAtWidth", "aa bb cc", 3, {"aa bb", "cc"}},
        WrapCase{"ExactFitStays", "aa bb", 2.557, {"aa bb"}},
        WrapCase{"LongWordOverflowsAlone", "abcdefgh ij", 1, {"abcdefgh", "ij"}},
        WrapCase{"EveryWordItsOwnLine", "aa bb cc", 1, {"aa", "bb", "cc"}},
        WrapCase{"ParagraphsWrapOnTheirOwn", "aa bb\\Pcc dd ee", 3, {"aa bb", "cc dd", "ee"}},
        WrapCase{"FormatCodesDoNotCount", "{\\fArial;aa} \\C1;bb cc", 3, {"aa bb", "cc"}}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(MTextLayoutTest, InlineHeightMakesRunsAndLowersTheBaseline) {
  const std::vector<TextLine> runs = LayoutText(MText("A{\\H2x;B}C", 1));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "A");
  EXPECT_EQ(runs[1].text, "B");
  EXPECT_EQ(runs[2].text, "C");
  EXPECT_DOUBLE_EQ(runs[1].height, 2.0);
  EXPECT_DOUBLE_EQ(runs[2].height, 1.0);  // the group's end restores the height
  for (const TextLine& run : runs) EXPECT_DOUBLE_EQ(run.start.y, -2.0);  // tallest run's top at 0
  EXPECT_TRUE(PointNear(runs[1].start, {0.667, -2.0}, 1e-12));
  EXPECT_TRUE(PointNear(runs[2].start, {0.667 + 2 * 0.667, -2.0}, 1e-12));
}

TEST(TextLayoutTest, FitRunSpansTheAlignmentPoints) {
  const std::vector<TextLine> lines = LayoutText(Text("AB", 5, 0, {0, 8, 0}, true));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0].rotation, 90.0);
  EXPECT_DOUBLE_EQ(lines[0].advance, 8.0);
  EXPECT_DOUBLE_EQ(lines[0].widthFactor, 8.0 / kAB);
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
