/*
 * Runs small drawings built in memory through the plot front end and checks the primitives that
 * come out. Each test fills a FakePlotSource with layers, blocks, viewports and entities, plots a
 * window of it, and looks at the lists a RecordingBackend has collected. Results are mostly picked
 * by index, so the order in which entities are added is part of what a test relies on. Expected
 * positions are in page millimetres, measured from the window's lower-left corner with y upwards.
 */
#include "engine/plot/plot_frontend.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "engine/plot/plot_error.h"
#include "fake_plot_source.h"

namespace korvelin::engine::plot {
namespace {

using geometry::HatchPath;
using geometry::HatchShape;
using geometry::InsertShape;
using geometry::LineShape;
using geometry::PolylineVertex;
using geometry::TextShape;
using geometry::Vec2;
using geometry::Vec3;
using testing::FakePlotSource;

// Plotted values of the colour numbers used below: 1 is red, 2 yellow, 3 green and 5 blue, while
// 7, white on screen, comes out black on paper.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

LineShape Line(double x1, double y1, double x2, double y2) { return {{x1, y1, 0}, {x2, y2, 0}}; }

// With the default window page and drawing coordinates are the same, so tests can expect the
// numbers they put in. The report is dropped here; a test that needs its notes calls PlotWindow
// itself.
RecordingBackend Plot(const FakePlotSource& source, Vec2 a = {0, 0}, Vec2 b = {100, 100},
                      bool lineweightDisplay = false) {
  RecordingBackend backend;
  PlotOptions options;
  options.lineweightDisplay = lineweightDisplay;
  PlotWindow(source, a, b, backend, options);
  return backend;
}

// Allows a tiny difference because turned and scaled points pass through floating-point
// arithmetic.
void ExpectPoint(const Vec2& actual, double x, double y) {
  EXPECT_NEAR(actual.x, x, 1e-9);
  EXPECT_NEAR(actual.y, y, 1e-9);
}

TEST(PlotWindow, PageIsTheWindowAt1To1WhateverTheCornerOrder) {
  FakePlotSource source;
  source.Add(Line(110, 260, 130, 260));
  // The split hands over the top-left and bottom-right corners.
  const RecordingBackend backend = Plot(source, {100, 300}, {520, 3});
  EXPECT_EQ(backend.pagesBegun, 1);
  EXPECT_EQ(backend.pagesEnded, 1);
  // The page size is the distance between the corners: 520 - 100 = 420 and 300 - 3 = 297.
  EXPECT_DOUBLE_EQ(backend.page.widthMm, 420);
  EXPECT_DOUBLE_EQ(backend.page.heightMm, 297);
  ASSERT_EQ(backend.polylines.size(), 1u);
  // The smaller corner values become the page origin: 110 - 100 = 10 and 260 - 3 = 257.
  ExpectPoint(backend.polylines[0].points.front(), 10, 257);
  ExpectPoint(backend.polylines[0].points.back(), 30, 257);
}

TEST(PlotWindow, RejectsAWindowWithoutArea) {
  FakePlotSource source;
  RecordingBackend backend;
  // Equal x values make a window of no width, although it has a height.
  EXPECT_THROW(PlotWindow(source, {5, 5}, {5, 50}, backend), PlotError);
  // Comparisons with NaN are false, so a test for a size of zero or less would not catch this
  // corner by itself.
  EXPECT_THROW(PlotWindow(source, {0, 0}, {NAN, 5}, backend), PlotError);
  // The window must be refused before a page is begun, so that the backend is left untouched.
  EXPECT_EQ(backend.pagesBegun, 0);
}

TEST(PlotWindow, LeavesOutFrozenOffAndNonPlottingLayers) {
  FakePlotSource source;
  source.layers["FROZEN"].frozen = true;
  source.layers["OFF"].off = true;
  source.layers["NOPLOT"].plot = false;
  source.Add(Line(1, 1, 2, 1), "FROZEN");
  source.Add(Line(1, 2, 2, 2), "OFF");
  source.Add(Line(1, 3, 2, 3), "NOPLOT");
  source.Add(Line(1, 4, 2, 4), "SHOWN");
  const RecordingBackend backend = Plot(source);
  ASSERT_EQ(backend.polylines.size(), 1u);
  // The lines differ in y, so 4 proves that the survivor is the one on SHOWN.
  EXPECT_DOUBLE_EQ(backend.polylines[0].points[0].y, 4);
}

TEST(PlotWindow, ResolvesColourAndLineweight) {
  FakePlotSource source;
  source.layers["L1"].colour = 1;
  source.layers["L1"].lineweight = 50;
  // The value is read as 0xRRGGBB, so this is blue. The layer also has colour number 1, red, which
  // shows that the true colour wins.
  source.layers["TC"].trueColour = 0x0000FF;
  source.layers["TC"].colour = 1;
  source.layers["WHITE"].colour = 7;
  struct Case {
    const char* name;
    const char* layer;
    int colour;
    std::int32_t trueColour;
    int lineweight;
    Rgb expected;
    double expectedMm;
  };
  // A true colour of -1 means that none is set. Lineweights are hundredths of a millimetre, so 35
  // becomes 0.35, and by layer on L1 gives its 50, or 0.50. The default, and by layer on a layer
  // without a weight of its own, give 0.25.
  const Case cases[] = {
      {"by layer", "L1", kColourByLayer, -1, kLineweightByLayer, kRed, 0.50},
      {"layer true colour", "TC", kColourByLayer, -1, kLineweightDefault, kBlue, 0.25},
      {"own ACI", "L1", 3, -1, 35, kGreen, 0.35},
      {"own true colour wins", "L1", 3, 0xFFFF00, kLineweightByLayer, kYellow, 0.50},
      {"white plots black", "WHITE", kColourByLayer, -1, kLineweightByLayer, kBlack, 0.25},
      {"true white plots black", "L1", 3, 0xFFFFFF, 0, kBlack, 0.0},
      {"by block outside a block", "L1", kColourByBlock, -1, kLineweightByBlock, kBlack, 0.25},
  };
  double y = 1;
  for (const Case& c : cases) {
    // Each case is one line, added in table order, so that polyline i belongs to case i.
    PlotEntity& e = source.Add(Line(1, y, 2, y), c.layer, c.colour);
    e.trueColour = c.trueColour;
    e.lineweight = c.lineweight;
    ++y;
  }
  // The same drawing is plotted with lineweight display on and off; without it each width must be
  // 0, whatever the entity or layer says.
  const RecordingBackend shown = Plot(source, {0, 0}, {100, 100}, true);
  const RecordingBackend thin = Plot(source);
  ASSERT_EQ(shown.polylines.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(shown.polylines[i].colour, cases[i].expected) << cases[i].name;
    EXPECT_DOUBLE_EQ(shown.polylines[i].lineweightMm, cases[i].expectedMm) << cases[i].name;
    EXPECT_EQ(thin.polylines[i].lineweightMm, 0.0) << cases[i].name;
  }
}

// Block "B": base point (10, 10); a by-block line on layer 0 from the base point one unit to the
// right, and a by-layer line on layer "X" one unit up.
FakePlotSource BlockFixture() {
  FakePlotSource source;
  // X is blue and REF is red, so the colour of a plotted line shows where it was taken from.
  source.layers["X"].colour = 5;
  source.layers["REF"].colour = 1;
  auto& block = source.blocks["B"];
  // A base point away from the origin matters: if it were not subtracted, each expanded line would
  // land in the wrong place.
  block.basePoint = {10, 10, 0};
  source.Add(block.entities, Line(10, 10, 11, 10), "0", kColourByBlock);
  source.Add(block.entities, Line(10, 10, 10, 11), "X");
  return source;
}

// Places block B with the same factor in x and y and a rotation in degrees. Tests that need an
// array or another block change the returned shape.
InsertShape Reference(Vec3 at, double scale, double rotation) {
  InsertShape insert;
  insert.blockName = "B";
  insert.insert = at;
  insert.scale = {scale, scale, 1};
  insert.rotation = rotation;
  return insert;
}

TEST(PlotWindow, ExpandsBlockReferencesWithTheirTransformAndByBlockValues) {
  FakePlotSource source = BlockFixture();
  source.Add(Reference({50, 50, 0}, 2, 90), "REF", 3);
  const RecordingBackend backend = Plot(source);
  ASSERT_EQ(backend.polylines.size(), 2u);
  // The block's x axis is turned to y and doubled; by block takes the reference's green.
  ExpectPoint(backend.polylines[0].points.front(), 50, 50);
  // The line's end (11, 10) less the base point is (1, 0), doubled (2, 0), turned by 90 degrees
  // (0, 2), and moved to (50, 52).
  ExpectPoint(backend.polylines[0].points.back(), 50, 52);
  EXPECT_EQ(backend.polylines[0].colour, kGreen);
  // The second line ends one unit up in the block: (0, 1) becomes (0, 2), turned (-2, 0), and so
  // (48, 50).
  ExpectPoint(backend.polylines[1].points.back(), 48, 50);
  // Layer X decides here; the reference's own colour 3 must not reach a by-layer line.
  EXPECT_EQ(backend.polylines[1].colour, kBlue);
}

TEST(PlotWindow, LayerZeroInsideABlockFollowsTheReferenceLayer) {
  // The two states differ for a block: off hides only what ends up on the reference's layer, while
  // frozen hides the whole reference.
  for (const char* state : {"off", "frozen"}) {
    SCOPED_TRACE(state);
    FakePlotSource source = BlockFixture();
    source.layers["REF"].off = std::string(state) == "off";
    source.layers["REF"].frozen = std::string(state) == "frozen";
    source.Add(Reference({50, 50, 0}, 1, 0), "REF", kColourByLayer);
    const RecordingBackend backend = Plot(source);
    if (std::string(state) == "off") {
      // Only the line on layer X shows: layer 0 stands for the switched-off REF.
      ASSERT_EQ(backend.polylines.size(), 1u);
      EXPECT_EQ(backend.polylines[0].colour, kBlue);
    } else {
      // Even the line on the visible layer X is gone when the reference's layer is frozen.
      EXPECT_TRUE(backend.polylines.empty());
    }
  }
  // By layer on layer 0 takes the reference layer's colour.
  FakePlotSource source = BlockFixture();
  source.Add(source.blocks["B"].entities, Line(10, 10, 12, 12), "0");
  source.Add(Reference({50, 50, 0}, 1, 0), "REF", 3);
  const RecordingBackend backend = Plot(source);
  ASSERT_EQ(backend.polylines.size(), 3u);
  // The third line is by layer, so it takes red from REF and not the green set on the reference
  // itself.
  EXPECT_EQ(backend.polylines[2].colour, kRed);
}

TEST(PlotWindow, PlotsNestedArraysAndAttributesAndStopsAtSelfReference) {
  FakePlotSource source = BlockFixture();
  // "OUTER" holds a 3 x 2 array of B, 5 units apart.
  auto& outer = source.blocks["OUTER"];
  InsertShape array = Reference({0, 0, 0}, 1, 0);
  // The array steps are 5 units, so the cells' offsets are 0, 5 and 10 across and 0 and 5 up.
  array.columns = 3;
  array.rows = 2;
  array.columnSpacing = 5;
  array.rowSpacing = 5;
  source.Add(outer.entities, array, "X");
  InsertShape placed;
  placed.blockName = "OUTER";
  placed.insert = {20, 20, 0};
  PlotEntity& reference = source.Add(placed, "REF", 2);
  TextShape attribute;
  attribute.text = "A-17";
  attribute.insert = {30, 5, 0};
  attribute.height = 2.5;
  // The attribute hangs on the reference and not in the block's entities, so it must not go
  // through the block's transform.
  source.Add(reference.attributes, attribute, "0", kColourByBlock);
  // A block that references itself.
  auto& loop = source.blocks["LOOP"];
  InsertShape self;
  self.blockName = "LOOP";
  // The self-reference comes before the line, so the expansion first goes down to the depth limit;
  // each level's line must still be plotted after that.
  source.Add(loop.entities, self);
  source.Add(loop.entities, Line(1, 90, 2, 90));
  InsertShape loopReference;
  loopReference.blockName = "LOOP";
  source.Add(loopReference);
  InsertShape missing;
  missing.blockName = "NOWHERE";
  source.Add(missing);

  RecordingBackend backend;
  // Called directly because the notes in the report are needed.
  const PlotReport report = PlotWindow(source, {0, 0}, {100, 100}, backend);
  // One note for the loop and one for the unknown block; neither stops the rest of the drawing
  // from being plotted.
  EXPECT_EQ(report.notes.size(), 2u);
  EXPECT_NE(report.notes[0].find("\"LOOP\" nested deeper than 64"), std::string::npos);
  EXPECT_NE(report.notes[1].find("\"NOWHERE\" does not exist"), std::string::npos);
  // 6 cells x 2 lines, then the looping block's line once per level it got through.
  ASSERT_GE(backend.polylines.size(), 12u);
  // The array must be expanded before the loop for the indices to hold. Five cells of two lines
  // fill polylines 0 to 9, so 10 is the first line of the last cell.
  EXPECT_EQ(backend.polylines.size(), 12u + kMaxBlockDepth);
  // The last cell (column 2, row 1) starts at 20 + 0 + 2 * 5, 20 + 0 + 1 * 5.
  ExpectPoint(backend.polylines[10].points.front(), 30, 25);
  ASSERT_EQ(backend.texts.size(), 1u);
  EXPECT_EQ(backend.texts[0].text, "A-17");
  ExpectPoint(backend.texts[0].position, 30, 5);  // attributes are in world coordinates
  EXPECT_EQ(backend.texts[0].colour, kYellow);    // by block: the reference's colour 2
}

TEST(PlotWindow, FailsWhenNestedArraysOutgrowTheEntityBound) {
  FakePlotSource source = BlockFixture();
  // 100 x 100 cells of 100 x 100 cells of B: 2e8 lines.
  InsertShape array = Reference({0, 0, 0}, 1, 0);
  // The spacing stays as it was, since only the number of copies counts here.
  array.columns = array.rows = 100;
  // MID holds the array of B, and the same shape is then pointed at MID for the outer array, which
  // multiplies the two counts.
  source.Add(source.blocks["MID"].entities, array);
  array.blockName = "MID";
  source.Add(array);
  RecordingBackend backend;
  PlotOptions options;
  // A low bound keeps the test quick. One inner array is already 100 * 100 * 2 = 20000 lines, so
  // the bound is passed after a few outer cells.
  options.maxEntities = 100000;
  EXPECT_THROW(PlotWindow(source, {0, 0}, {100, 100}, backend, options), PlotError);
  // The error leaves the page unfinished, so it must not be reported to the backend as ended.
  EXPECT_EQ(backend.pagesEnded, 0);
}

TEST(PlotWindow, ClipsToTheWindowAndDropsWhatLiesOutside) {
  FakePlotSource source;
  // Sticks out by 50 on both sides, so both ends must be cut.
  source.Add(Line(-50, 50, 150, 50));
  source.Add(Line(200, 200, 300, 300));
  geometry::CircleShape circle;
  // The centre is the window's upper-right corner, which leaves a quarter of the circle inside.
  circle.center = {100, 100, 0};
  circle.radius = 10;
  source.Add(circle);
  TextShape outside;
  outside.text = "far away";
  outside.insert = {500, 500, 0};
  source.Add(outside);
  const RecordingBackend backend = Plot(source);
  // The line and at least one piece of the circle. The number of pieces is left open, as it
  // depends on how the curve is flattened and cut.
  ASSERT_GE(backend.polylines.size(), 2u);
  // The new ends lie on the window's edges, at x 0 and x 100, and y stays 50.
  ExpectPoint(backend.polylines[0].points.front(), 0, 50);
  ExpectPoint(backend.polylines[0].points.back(), 100, 50);
  // Only the circle's lower-left quarter is inside, still on the circle.
  for (std::size_t i = 1; i < backend.polylines.size(); ++i) {
    for (const Vec2& p : backend.polylines[i].points) {
      EXPECT_LE(p.x, 100);
      EXPECT_LE(p.y, 100);
      // A point cut at the edge can lie on a chord and so slightly inside the circle; the
      // flattening tolerance allows for that.
      EXPECT_NEAR(std::hypot(p.x - 100, p.y - 100), 10, kPlotTolerance + 1e-9);
    }
  }
  EXPECT_TRUE(backend.texts.empty());
}

// Four corners, counterclockwise from the lower left, without repeating the first.
HatchPath Square(double x0, double y0, double size) {
  HatchPath path;
  // Naming std::pair in the first element fixes the list's type, so the others can be plain
  // braces.
  for (auto [x, y] :
       {std::pair{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}}) {
    PolylineVertex v;
    v.point = {x, y};
    path.vertices.push_back(v);
  }
  return path;
}

TEST(PlotWindow, FillsSolidsAndSolidHatchesEvenOddAndDrawsPatternHatchesAsLines) {
  FakePlotSource source;
  HatchShape solid;
  solid.solid = true;
  // The inner square, from 20 to 30, lies within the outer one, from 10 to 50. Both run the same
  // way round, so only the even-odd rule makes the inner one a hole.
  solid.paths = {Square(10, 10, 40), Square(20, 20, 10)};
  source.Add(solid, "0", 1);
  HatchShape pattern;
  pattern.paths = {Square(60, 10, 20)};
  geometry::HatchPatternLine family;
  // Neighbouring pattern lines are 5 apart, so several fall within the square's height of 20.
  family.offset = {0, 5};
  pattern.pattern = {family};
  source.Add(pattern, "0", 3);
  geometry::SolidShape solidTriangle;
  // The last two corners coincide, which makes the four-cornered solid a triangle.
  solidTriangle.corners = {Vec3{90, 90, 0}, Vec3{99, 90, 0}, Vec3{90, 99, 0}, Vec3{90, 99, 0}};
  source.Add(solidTriangle, "0", 5);
  const RecordingBackend backend = Plot(source);

  // The solid hatch and the triangle; the pattern hatch must add no polygon and appears only among
  // the polylines.
  ASSERT_EQ(backend.polygons.size(), 2u);
  EXPECT_EQ(backend.polygons[0].rings.size(), 2u);  // outer boundary and its hole
  EXPECT_EQ(backend.polygons[0].colour, kRed);
  EXPECT_EQ(backend.polygons[1].rings.size(), 1u);
  EXPECT_EQ(backend.polygons[1].colour, kBlue);
  ASSERT_FALSE(backend.polylines.empty());
  // Every polyline comes from the pattern, so each must be green and stay within the square from
  // (60, 10) to (80, 30), apart from rounding.
  for (const auto& line : backend.polylines) {
    EXPECT_EQ(line.colour, kGreen);
    for (const Vec2& p : line.points) {
      EXPECT_GE(p.x, 60 - 1e-9);
      EXPECT_LE(p.x, 80 + 1e-9);
      EXPECT_GE(p.y, 10 - 1e-9);
      EXPECT_LE(p.y, 30 + 1e-9);
    }
  }
}

TEST(PlotWindow, HandsTextRunsWithFontAndPlacement) {
  FakePlotSource source;
  TextShape text;
  // Letters outside ASCII must come through unchanged.
  text.text = "Größe Ω";
  // The insertion point differs from the alignment point in x, so the test can tell which of them
  // was used.
  text.insert = {10, 20, 0};
  text.alignPoint = {40, 20, 0};
  text.hasAlignPoint = true;
  text.horizontalJustification = 2;  // right: anchored at the alignment point
  text.height = 3.5;
  text.widthFactor = 0.8;
  text.rotation = 30;
  text.style = "ISO";
  source.Add(text, "0", 1);
  const RecordingBackend backend = Plot(source, {0, 10}, {100, 100});
  ASSERT_EQ(backend.texts.size(), 1u);
  const TextRun& run = backend.texts[0];
  EXPECT_EQ(run.text, "Größe Ω");
  EXPECT_EQ(run.alignment, TextAlignment::kRight);
  // The window starts at y 10, so the alignment point (40, 20) becomes (40, 10) on the page.
  ExpectPoint(run.position, 40, 10);
  EXPECT_DOUBLE_EQ(run.height, 3.5);
  EXPECT_DOUBLE_EQ(run.widthFactor, 0.8);
  EXPECT_DOUBLE_EQ(run.rotation, 30);
  // The run carries the font that the style stands for, not the style's name.
  EXPECT_EQ(run.fontName, "ISO Font");
  EXPECT_EQ(run.colour, kRed);
  // The exact width depends on font metrics, so only its sign is checked.
  EXPECT_GT(run.advance, 0);
  // The run ends at its anchor: the start lies one advance back along the baseline.
  const Vec2 start = run.Start();
  EXPECT_NEAR(std::hypot(start.x - 40, start.y - 10), run.advance, 1e-9);
}

TEST(PlotWindow, SplitsMTextIntoRunsAndHandsImagesByTheirCorners) {
  FakePlotSource source;
  geometry::MTextShape mtext;
  // The escaped backslash leaves \P in the text, the MTEXT code for a new paragraph.
  mtext.text = "first\\Psecond";
  mtext.insert = {10, 90, 0};
  mtext.height = 2;
  source.Add(mtext);
  geometry::ImageShape image;
  image.insert = {20, 30, 0};
  // Given per pixel: 0.1 * 200 makes the image 20 wide and 0.1 * 100 makes it 10 high.
  image.u = {0.1, 0, 0};
  image.v = {0, 0.1, 0};
  image.pixelsU = 200;
  image.pixelsV = 100;
  image.path = "sign.png";
  source.Add(image);
  const RecordingBackend backend = Plot(source, {10, 10}, {100, 100});
  ASSERT_EQ(backend.texts.size(), 2u);
  EXPECT_EQ(backend.texts[0].text, "first");
  EXPECT_EQ(backend.texts[1].text, "second");
  // Page y grows upwards, so the first line has the larger y.
  EXPECT_GT(backend.texts[0].position.y, backend.texts[1].position.y);
  ASSERT_EQ(backend.images.size(), 1u);
  EXPECT_EQ(backend.images[0].path, "sign.png");
  // Corner 0 is the insertion point less the window's origin: 20 - 10 and 30 - 10. Corner 2 is the
  // one opposite: 40 - 10 and 40 - 10.
  ExpectPoint(backend.images[0].corners[0], 10, 20);
  ExpectPoint(backend.images[0].corners[2], 30, 30);
}

// The arc's start, middle and end on the page.
std::array<Vec2, 3> Ends(const EllipticArc& arc) {
  // The middle is needed because start and end alone would also fit the arc that goes the other
  // way round.
  return {arc.At(arc.startDegrees), arc.At(arc.startDegrees + arc.sweepDegrees / 2),
          arc.At(arc.startDegrees + arc.sweepDegrees)};
}

TEST(PlotWindow, KeepsCurvesThatFitAsCurvesThroughAnyTransformAndPointsAsDots) {
  FakePlotSource source;
  geometry::ArcShape quarter;  // from (10, 0) through (7.07, 7.07) to (0, 10)
  quarter.radius = 10;
  quarter.startAngle = 0;
  quarter.endAngle = 90;
  source.Add(source.blocks["Q"].entities, quarter, "0");
  geometry::CircleShape ring;
  ring.radius = 5;
  source.Add(source.blocks["C"].entities, ring, "INNER");

  InsertShape mirrored;  // x mirrored about (50, 50)
  mirrored.blockName = "Q";
  mirrored.insert = {50, 50, 0};
  // Mirroring reverses the direction of the arc. To stay counterclockwise it has to start at the
  // image of its old end, so (0, 10) becomes the start at (50, 60).
  mirrored.scale = {-1, 1, 1};
  source.Add(mirrored, "REF");
  InsertShape stretched;  // twice as wide, then turned a quarter
  stretched.blockName = "C";
  stretched.insert = {30, 70, 0};
  // The radius of 5 becomes 10 along x before the rotation, which then turns that longer axis
  // upright.
  stretched.scale = {2, 1, 1};
  stretched.rotation = 90;
  source.Add(stretched, "REF");
  geometry::CircleShape cut;  // crosses the window's left edge
  // Reaches from x -3 to 7, so a part of it lies outside the window.
  cut.center = {2, 50, 0};
  cut.radius = 5;
  source.Add(cut, "EDGE");
  geometry::PointShape point;
  point.position = {80, 20, 0};
  source.Add(point, "P");

  const RecordingBackend backend = Plot(source);
  // Only the two curves that fit whole; the cut circle must not be among them.
  ASSERT_EQ(backend.curves.size(), 2u);
  // The mirrored arc runs counterclockwise from (50, 60) through (42.93, 57.07) to (40, 50).
  const auto ends = Ends(backend.curves[0].arc);
  ExpectPoint(ends[0], 50, 60);
  ExpectPoint(ends[1], 50 - 7.0710678118654755, 57.0710678118654755);
  ExpectPoint(ends[2], 40, 50);
  EXPECT_NEAR(backend.curves[0].arc.majorRadius, 10, 1e-9);
  EXPECT_NEAR(backend.curves[0].arc.minorRadius, 10, 1e-9);
  // The stretched circle is an ellipse 10 by 5, its major axis upright.
  const EllipticArc& ellipse = backend.curves[1].arc;
  EXPECT_TRUE(ellipse.Full());
  ExpectPoint(ellipse.center, 30, 70);
  EXPECT_NEAR(ellipse.majorRadius, 10, 1e-9);
  EXPECT_NEAR(ellipse.minorRadius, 5, 1e-9);
  // A tilt of 90 or of 270 degrees describes the same axis, so only the size of the sine is
  // checked.
  EXPECT_NEAR(std::fabs(std::sin(ellipse.tiltDegrees * std::numbers::pi / 180)), 1, 1e-9);
  // The cut circle is flattened and clipped.
  ASSERT_FALSE(backend.polylines.empty());
  for (const auto& line : backend.polylines) {
    for (const Vec2& p : line.points) EXPECT_GE(p.x, 0);
  }
  ASSERT_EQ(backend.dots.size(), 1u);
  ExpectPoint(backend.dots[0].at, 80, 20);
  // Layer 0 inside a block is the reference's layer; others keep their own.
  EXPECT_EQ(backend.layers.front(), "REF");
  EXPECT_EQ(backend.layers[1], "INNER");
  // The point was added last, so its layer closes the list.
  EXPECT_EQ(backend.layers.back(), "P");
}

TEST(PlotWindow, ViewportsShowModelSpaceThroughTheirViewClippedUnderTheLayoutsOwnLines) {
  FakePlotSource source;
  // Added first but expected last, because the contents of viewports are plotted before the
  // layout's own entities.
  source.Add(Line(0, 0, 100, 0), "BORDER");  // the layout's own line
  // A viewport of 40 x 20 at (50, 50) showing model space around (1000, 500) at 1:2, a quarter
  // turn counterclockwise, with layer HIDDEN frozen in it.
  PlotViewport viewport;
  // With this centre and size the viewport covers x 30 to 70 and y 40 to 60 on the page.
  viewport.center = {50, 50};
  viewport.width = 40;
  viewport.height = 20;
  viewport.target = {1000, 500};
  viewport.viewCenter = {0, 0};
  // 40 model units on a height of 20 give the scale of one half.
  viewport.viewHeight = 40;
  viewport.twistDegrees = 90;
  // Written in lower case while the layer is HIDDEN: layer names must match whatever their case.
  viewport.frozenLayers = {"hidden"};
  viewport.layer = "VPORTS";
  source.viewports = {viewport};
  source.Add(source.model, Line(1000, 500, 1010, 500), "PART");  // 10 along x: 5 up on paper
  // The 400 units become 200 on paper, turned to the right from (50, 50); the viewport's edge at x
  // 70 cuts them.
  source.Add(source.model, Line(1000, 500, 1000, 100),
             "PART");  // far down: turned to the right, cut there
  source.Add(source.model, Line(1000, 500, 1010, 510), "HIDDEN");
  PlotViewport off = viewport;  // wholly outside the window: nothing of it is asked for
  off.center = {500, 500};
  source.viewports.push_back(off);

  const RecordingBackend backend = Plot(source);
  ASSERT_EQ(backend.viewports.size(), 1u);
  ExpectPoint(backend.viewports[0][0], 30, 40);
  ExpectPoint(backend.viewports[0][2], 70, 60);
  // One request to the model, for the visible viewport; the one outside the window is skipped
  // before its contents are read.
  ASSERT_EQ(source.modelBoxes.size(), 1u);
  // The 40 x 20 rectangle is 80 x 40 in model units, and the quarter turn makes it 40 wide and 80
  // high: x from 1000 - 20 = 980 and y up to 500 + 40 = 540.
  EXPECT_NEAR(source.modelBoxes[0].minX, 980, 1e-9);  // the rectangle back in model space
  EXPECT_NEAR(source.modelBoxes[0].maxY, 540, 1e-9);
  // Two model lines, the viewport's border and the layout's line; the one on the frozen layer is
  // missing.
  ASSERT_EQ(backend.polylines.size(), 4u);
  ExpectPoint(backend.polylines[0].points.front(), 50, 50);
  ExpectPoint(backend.polylines[0].points.back(), 50, 55);
  ExpectPoint(backend.polylines[1].points.back(), 70, 50);  // clipped to the viewport
  // The number of the viewport a polyline was drawn in, or -1 when it was drawn on the layout
  // itself.
  EXPECT_EQ(backend.viewportOf[0], 0);
  EXPECT_EQ(backend.viewportOf[1], 0);
  // The viewport's border on its own layer, then the layout's own line, outside any viewport.
  ASSERT_EQ(backend.polylines[2].points.size(), 5u);
  ExpectPoint(backend.polylines[2].points.front(), 30, 40);
  ExpectPoint(backend.polylines[2].points[2], 70, 60);
  ExpectPoint(backend.polylines[3].points.back(), 100, 0);
  EXPECT_EQ(backend.viewportOf[2], -1);
  EXPECT_EQ(backend.viewportOf[3], -1);
  // The whole order at once: what lies in the viewport, then its border, then the layout's lines
  // on top.
  EXPECT_EQ(backend.layers, (std::vector<std::string>{"PART", "PART", "VPORTS", "BORDER"}));
}

}  // namespace
}  // namespace korvelin::engine::plot
