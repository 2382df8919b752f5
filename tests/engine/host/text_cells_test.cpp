// A window takes a text exactly when the text's drawn glyphs lie inside it: texts that fill their
// cell, stick out of it, have descenders, are lower case only, right-aligned or seen from behind
// (extrusion (0, 0, -1)), and MTEXT that wraps, in Debian's Liberation Sans (for an Arial style)
// and in a shape font the test writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fonts/font_library.h"
#include "host_fixture.h"
#include "tests/engine/fonts/shape_font_writer.h"

namespace korvelin::engine::testing {
namespace {

// A text's ink per unit of its height, from the pen's start, and its pen advance.
struct Ink {
  double left, bottom, right, top, advance;
};

struct Sample {
  std::string style;
  std::string text;
  Ink ink;
};

// Liberation Sans: read from the glyph outlines with an independent outline reader, in units of
// the cap height (1409 of 2048 units), kerning included. The shape font: from the vectors the
// test gives its glyphs (below), in units of its "above" of 10.
const std::vector<Sample> kSamples = {
    {"Sans", "Bearing housing", {0.119233, -0.301632, 10.411639, 1.053229, 10.505323}},
    {"Sans", "screw", {0.040454, -0.014194, 3.799148, 0.782115, 3.7956}},
    {"Sans", "Typ (g)", {0.032647, -0.301632, 4.432931, 1.053229, 4.523066}},
    {"Sans", "\xC3\x96lwanne", {0.068843, -0.014194, 5.672108, 1.216466, 5.736693}},
    {"Sans", "AV", {0.002839, 0.0, 1.824698, 1.0, 1.831086}},
    {"Shapes", "Ig", {0.2, -0.3, 1.1, 1.0, 1.3}},
    {"Shapes", "g", {0.1, -0.3, 0.5, 0.6, 0.7}},
    {"Shapes", "I I", {0.2, 0.0, 1.4, 1.0, 1.8}},
};

// The shape font: above 10, below 3. "I" a stroke at x 2 from 0 to 10, advance 6; "g" a stroke
// from (1, 0) up to 6, along to 5 and down to −3, advance 7; a space advances 6.
std::string CellsShapeFont() {
  using fonts::testing::Shapes;
  const Shapes shapes = {
      {' ', {2, 8, 6, 0, 0}},
      {'I', {2, 8, 2, 0, 1, 0xA4, 2, 8, 4, 0xF6, 0}},
      {'g', {2, 8, 1, 0, 1, 0x3C, 0x40, 0x94, 2, 8, 2, 0xFA, 0}},
  };
  return fonts::testing::ShapesFont(shapes, 10, 3);
}

std::string Tag(int code, const std::string& value) {
  return std::to_string(code) + "\n" + value + "\n";
}

std::string Number(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

// `text` as an R12 drawing holds it: the one character outside ASCII as its \U+ escape.
std::string Escaped(std::string text) {
  if (const std::size_t at = text.find("\xC3\x96"); at != std::string::npos) {
    text.replace(at, 2, "\\U+00D6");
  }
  return text;
}

// An R12 drawing with the styles Sans (arial.ttf) and Shapes (cells.shx) and the given entities.
std::string Drawing(const std::string& entities) {
  std::string dxf = Tag(0, "SECTION") + Tag(2, "HEADER") + Tag(9, "$ACADVER") + Tag(1, "AC1009") +
                    Tag(0, "ENDSEC") + Tag(0, "SECTION") + Tag(2, "TABLES") + Tag(0, "TABLE") +
                    Tag(2, "STYLE") + Tag(70, "2");
  for (const auto& [name, file] : {std::pair{"Sans", "arial.ttf"}, {"Shapes", "cells"}}) {
    dxf += Tag(0, "STYLE") + Tag(2, name) + Tag(70, "0") + Tag(40, "0") + Tag(41, "1") +
           Tag(50, "0") + Tag(71, "0") + Tag(42, "2.5") + Tag(3, file) + Tag(4, "");
  }
  dxf += Tag(0, "ENDTAB") + Tag(0, "ENDSEC") + Tag(0, "SECTION") + Tag(2, "ENTITIES") + entities +
         Tag(0, "ENDSEC") + Tag(0, "EOF");
  return dxf;
}

struct Window {
  double minX, minY, maxX, maxY;
};

class TextCellsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    fonts::FontLibrary::Shared().SetReportSink([](const std::string&) {});
    fonts::testing::WriteFile(folder_ / "cells.shx", CellsShapeFont());
  }

  std::shared_ptr<host::AcadDocument> OpenDrawing(const std::string& entities) {
    const std::filesystem::path path = folder_ / "cells.dxf";
    std::ofstream(path, std::ios::binary) << Drawing(entities);
    return application_->Documents()->Open(path.string());
  }

  // The texts a window selection takes.
  static std::vector<std::string> Picked(host::AcadDocument& document, const Window& w) {
    auto sets = document.SelectionSets();
    auto set = sets->Count() > 0 ? sets->Item(0) : sets->Add("W");
    set->Clear();
    set->Select(host::kSelectWindow, Point{w.minX, w.minY, 0}, Point{w.maxX, w.maxY, 0},
                std::nullopt);
    std::vector<std::string> texts;
    for (int i = 0; i < set->Count(); ++i) texts.push_back(set->Item(i)->TextString());
    return texts;
  }
};

TEST_F(TextCellsTest, WindowTakesATextExactlyWhenItsGlyphsAreInside) {
  // Each sample at height 2.5 on a row of its own, left-aligned at (0, 20 i), right-aligned at
  // (200, 20 i) and turned over by its extrusion at (400, 20 i); the cells about them are fitted to
  // the ink (1e-4 to spare for the references' six decimals), then pulled in on one side by 2 % to
  // 35 % of the ink's width or depth (the text sticks out) or pushed out by 2 % (it still fits).
  const double h = 2.5;
  std::string entities;
  std::vector<std::pair<std::string, Window>> glyphs;  // the drawn ink of each text
  for (std::size_t i = 0; i < kSamples.size(); ++i) {
    const Sample& s = kSamples[i];
    const double y = 20.0 * static_cast<double>(i);
    entities += Tag(0, "TEXT") + Tag(8, "0") + Tag(10, "0") + Tag(20, Number(y)) +
                Tag(40, Number(h)) + Tag(1, Escaped(s.text)) + Tag(7, s.style);
    glyphs.push_back(
        {s.text, {s.ink.left * h, y + s.ink.bottom * h, s.ink.right * h, y + s.ink.top * h}});
    entities += Tag(0, "TEXT") + Tag(8, "0") + Tag(10, "0") + Tag(20, Number(y)) +
                Tag(40, Number(h)) + Tag(1, Escaped(s.text)) + Tag(7, s.style) + Tag(72, "2") +
                Tag(11, "200") + Tag(21, Number(y));
    // Right-aligned: the pen, not the ink, ends at the alignment point.
    glyphs.push_back({s.text,
                      {200 - (s.ink.advance - s.ink.left) * h, y + s.ink.bottom * h,
                       200 - (s.ink.advance - s.ink.right) * h, y + s.ink.top * h}});
    // Extrusion (0, 0, −1), at (−400, 20 i) in its own coordinates: seen from above it lies at
    // x 400 and reads to the left.
    entities += Tag(0, "TEXT") + Tag(8, "0") + Tag(10, "-400") + Tag(20, Number(y)) +
                Tag(40, Number(h)) + Tag(1, Escaped(s.text)) + Tag(7, s.style) + Tag(210, "0") +
                Tag(220, "0") + Tag(230, "-1");
    glyphs.push_back(
        {s.text,
         {400 - s.ink.right * h, y + s.ink.bottom * h, 400 - s.ink.left * h, y + s.ink.top * h}});
  }
  auto document = OpenDrawing(entities);
  const double shares[] = {0.02, -0.02, -0.1, -0.35};  // negative: the text sticks out
  for (const auto& [text, ink] : glyphs) {
    const double w = ink.maxX - ink.minX;
    const double d = ink.maxY - ink.minY;
    const Window fitted{ink.minX - 1e-4, ink.minY - 1e-4, ink.maxX + 1e-4, ink.maxY + 1e-4};
    EXPECT_EQ(Picked(*document, fitted), std::vector<std::string>{text});
    for (double share : shares) {
      SCOPED_TRACE(text + " at x " + std::to_string(ink.minX) + ", share " + std::to_string(share));
      Window left = fitted, right = fitted, bottom = fitted, top = fitted;
      left.minX = ink.minX - share * w;
      right.maxX = ink.maxX + share * w;
      bottom.minY = ink.minY - share * d;
      top.maxY = ink.maxY + share * d;
      const std::vector<std::string> inside = {text};
      const std::vector<std::string> none;
      for (const Window& cell : {left, right, bottom, top}) {
        EXPECT_EQ(Picked(*document, cell), share >= 0.0 ? inside : none);
      }
    }
  }
}

TEST_F(TextCellsTest, WrappedMTextIsAsDeepAsItsLines) {
  // "Nut Nut Nut" at height 1 in a reference width of 5: "Nut Nut" advances 4.9276 and fits, so
  // the third word wraps. The block reaches from the capitals' top at the insertion point down
  // to the second baseline (5/3 lower) less the bowl of the "u" (0.014194). In the shape font
  // each "I" and each space advance 0.6: "I I" (1.8) fits in 2.5, "I I I" (3.0) does not.
  const std::string entities = Tag(0, "MTEXT") + Tag(8, "0") + Tag(10, "0") + Tag(20, "0") +
                               Tag(40, "1") + Tag(41, "5") + Tag(71, "1") + Tag(1, "Nut Nut Nut") +
                               Tag(7, "Sans") + Tag(0, "MTEXT") + Tag(8, "0") + Tag(10, "100") +
                               Tag(20, "0") + Tag(40, "1") + Tag(41, "2.5") + Tag(71, "1") +
                               Tag(1, "I I I") + Tag(7, "Shapes");
  auto document = OpenDrawing(entities);
  const double sansBottom = -1.0 - 5.0 / 3.0 - 0.014194;
  EXPECT_EQ(Picked(*document, {-1, sansBottom - 1e-4, 10, 0.1}),
            std::vector<std::string>{"Nut Nut Nut"});
  EXPECT_TRUE(Picked(*document, {-1, sansBottom + 0.05, 10, 0.1}).empty());
  // The shape font's block: two lines of strokes from 0 to the height, the second 5/3 lower.
  const double shapeBottom = -1.0 - 5.0 / 3.0;
  EXPECT_EQ(Picked(*document, {99, shapeBottom - 1e-4, 110, 0.1}),
            std::vector<std::string>{"I I I"});
  EXPECT_TRUE(Picked(*document, {99, shapeBottom + 0.05, 110, 0.1}).empty());
  // One line only would be 1 deep: a cell 1.5 deep does not hold the wrapped block.
  EXPECT_TRUE(Picked(*document, {99, -1.5, 110, 0.1}).empty());
}

}  // namespace
}  // namespace korvelin::engine::testing
