// Texts in Debian's Liberation Sans lie inside a window exactly when their drawn glyphs do. The
// reference boxes were taken from the glyph outlines with an independent outline reader, in
// units of the cap height (1409 of 2048 units), kerning from the face's kern table included.
#include <gtest/gtest.h>

#include <string>

#include "engine/fonts/face.h"
#include "engine/fonts/font_library.h"
#include "engine/geometry/extents.h"
#include "engine/geometry/text_metrics.h"
#include "geometry_matchers.h"

namespace korvelin::engine::geometry {
namespace {

const fonts::Face& Sans() {
  fonts::FontLibrary::Shared().SetReportSink([](const std::string&) {});
  fonts::FontRequest request;
  request.file = "arial.ttf";  // substituted by Liberation Sans, with the same metrics
  return fonts::FontLibrary::Shared().Resolve(request, {});
}

struct Reference {
  std::string text;
  double minX, minY, maxX, maxY;  // ink, per unit of height, from the pen's start
  double advance;
};

const Reference kReferences[] = {
    {"Bearing housing", 0.119233, -0.301632, 10.411639, 1.053229, 10.505323},
    {"screw", 0.040454, -0.014194, 3.799148, 0.782115, 3.7956},
    {"Typ (g)", 0.032647, -0.301632, 4.432931, 1.053229, 4.523066},
    {"Q", 0.068843, -0.274663, 1.061036, 1.014904, 1.130589},
    {"\xC3\x96lwanne", 0.068843, -0.014194, 5.672108, 1.216466, 5.736693},
    {"AV", 0.002839, 0.0, 1.824698, 1.0, 1.831086},
    {"Nut", 0.119233, -0.014194, 2.251242, 1.0, 2.261888},
};

TextShape At(const std::string& text, double height, Vec3 insert) {
  TextShape t;
  t.text = text;
  t.height = height;
  t.insert = insert;
  t.font = &Sans();
  return t;
}

TEST(FontTextTest, ExtentsAreTheInkOfTheOutlines) {
  for (const Reference& r : kReferences) {
    SCOPED_TRACE(r.text);
    const double h = 3.5;
    const Box box = ExtentsOf(At(r.text, h, {10, 20, 0}));
    EXPECT_TRUE(BoxNear(
        box, MakeBox(10 + r.minX * h, 20 + r.minY * h, 10 + r.maxX * h, 20 + r.maxY * h), 1e-5));
    EXPECT_NEAR(TextAdvance(r.text, h, 1.0, &Sans()), r.advance * h, 1e-5);
  }
}

// A cell around each text: fitted to its ink (with 1e-4 to spare for the reference's six
// decimals), then pulled in or pushed out on one side by a share of the ink's width or height.
TEST(FontTextTest, InsideACellExactlyAsDrawn) {
  const double h = 2.5;
  const double shares[] = {-0.35, -0.1, -0.02, 0.02};  // negative: the text sticks out
  for (const Reference& r : kReferences) {
    const Box ink = MakeBox(r.minX * h, r.minY * h, r.maxX * h, r.maxY * h);
    const double w = ink.maxX - ink.minX;
    const double d = ink.maxY - ink.minY;
    const Box fitted = MakeBox(ink.minX - 1e-4, ink.minY - 1e-4, ink.maxX + 1e-4, ink.maxY + 1e-4);
    for (double share : shares) {
      SCOPED_TRACE(r.text + " " + std::to_string(share));
      Box right = fitted, bottom = fitted, top = fitted;
      right.maxX = ink.maxX + share * w;
      bottom.minY = ink.minY - share * d;
      top.maxY = ink.maxY + share * d;
      const Box box = ExtentsOf(At(r.text, h, {}));
      for (const Box& cell : {right, bottom, top}) EXPECT_EQ(cell.Contains(box), share > 0);
    }
  }
}

TEST(FontTextTest, RightAlignedTextEndsItsPenAtTheAlignmentPoint) {
  TextShape t = At("Nut", 2, {0, 0, 0});
  t.horizontalJustification = 2;
  t.alignPoint = {50, 10, 0};
  t.hasAlignPoint = true;
  const Box box = ExtentsOf(t);
  EXPECT_NEAR(box.maxX, 50 - (2.261888 - 2.251242) * 2, 1e-5);
  EXPECT_NEAR(box.minX, 50 - (2.261888 - 0.119233) * 2, 1e-5);
}

TEST(FontTextTest, MTextWrapsByTheFaceWidths) {
  // "Nut Nut" advances 2 × 2.261888 + 0.403832 (the space) = 4.9276: it fits in 5, a third
  // "Nut" does not. Two lines: the ink from the capitals' top down to the second baseline less
  // the bowl of the "u".
  MTextShape m;
  m.text = "Nut Nut Nut";
  m.referenceWidth = 5;
  m.font = &Sans();
  const std::vector<TextLine> lines = LayoutText(m);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Nut Nut");
  const Box box = ExtentsOf(m);
  EXPECT_NEAR(box.maxY, 0.0, 1e-5);
  EXPECT_NEAR(box.minY, -1.0 - 5.0 / 3.0 - 0.014194, 1e-5);
  EXPECT_FALSE(MakeBox(-1, -2.6, 10, 0.1).Contains(box));
  EXPECT_TRUE(MakeBox(-1, -2.7, 10, 0.1).Contains(box));
}

}  // namespace
}  // namespace korvelin::engine::geometry
