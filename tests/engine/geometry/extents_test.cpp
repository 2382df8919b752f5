/*
 * Checks that the bounding box computed for a shape is that of the curve itself, not of its
 * control points or full circle. Small builders fill in shape structs, a parameterised test
 * compares each computed box with one worked out by hand, and separate tests cover empty shapes,
 * fit-point splines and shapes placed through a transform. Comparisons go through BoxNear and
 * MakeBox from the shared matchers, so a failure prints both boxes.
 */
#include "engine/geometry/extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry_matchers.h"

namespace korvelin::engine::geometry {
namespace {

const double kPi = std::numbers::pi;
const double kR2 = std::sqrt(2.0);
// Half extent of the rotated ellipse below in x and in y: major axis (2, 2) and ratio 0.5 give the
// minor axis (-1, 1), and sqrt(2² + 1²) = √5.
const double kR5 = std::sqrt(5.0);

PolylineShape Polyline(std::vector<PolylineVertex> vertices, bool closed = false,
                       double constantWidth = 0.0) {
  PolylineShape p;
  p.vertices = std::move(vertices);
  p.closed = closed;
  p.constantWidth = constantWidth;
  return p;
}

// The center stays at its default, and the expected boxes are worked out about the origin.
// Parameters are in radians, unlike the degrees of ArcShape.
EllipseShape Ellipse(Vec3 major, double ratio, double start, double end) {
  EllipseShape e;
  e.majorAxis = major;
  e.ratio = ratio;
  e.startParam = start;
  e.endParam = end;
  return e;
}

SplineShape Spline(int degree, std::vector<Vec3> points, std::vector<double> knots,
                   std::vector<double> weights = {}) {
  SplineShape s;
  s.degree = degree;
  s.controlPoints = std::move(points);
  s.knots = std::move(knots);
  s.weights = std::move(weights);
  return s;
}

HatchShape HalfDiscHatch(bool counterclockwise) {
  // The lower half disc of radius 1 about (1, 0): a line along the top, the arc below.
  HatchShape hatch;
  // When counterclockwise, the arc starts at (0, 0) and not where the line ends. The box does not
  // depend on how the edges chain, so both directions expect the same result.
  hatch.paths.push_back({{}, true, {LineEdge({0, 0}, {2, 0}), LowerHalfArc(counterclockwise)}});
  return hatch;
}

// The name becomes part of the test's name, so it must be unique in the list and hold only
// letters, digits and underscores.
struct ExtentsCase {
  std::string name;
  Shape shape;
  Box expected;
};

class ExtentsTest : public ::testing::TestWithParam<ExtentsCase> {};

TEST_P(ExtentsTest, MatchesTheCurveExactly) {
  EXPECT_TRUE(BoxNear(ExtentsOf(GetParam().shape), GetParam().expected, 1e-9));
}

// Expected values come from the end points plus those axis extremes the curve really passes. The
// half ellipse is x = 2cos t - sin t, y = 2cos t + sin t for t in 0..π: it reaches x = -√5 and y =
// √5, but its right and lower limits are the end points' 2 and -2. A width adds half of itself on
// each side, so the 0.5 wide arc of radius 1 reaches 1.25. The image is 640 by 480 pixels of 0.1,
// a 64 by 48 rectangle before rotation.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ExtentsTest,
    ::testing::Values(
        ExtentsCase{"ArcCrossingTheTopQuadrant", ArcShape{{0, 0, 0}, 2, 45, 135},
                    MakeBox(-kR2, kR2, kR2, 2)},
        ExtentsCase{"ArcWrappingThroughZero", ArcShape{{0, 0, 0}, 2, 350, 10},
                    MakeBox(2 * std::cos(0.17453292519943295), -2 * std::sin(0.17453292519943295),
                            2, 2 * std::sin(0.17453292519943295))},
        ExtentsCase{"ArcFullTurn", ArcShape{{1, 1, 0}, 1, 0, 360}, MakeBox(0, 0, 2, 2)},
        ExtentsCase{"CircleWithZ", CircleShape{{1, 1, 5}, 1}, MakeBox(0, 0, 2, 2)},
        ExtentsCase{"RotatedEllipse", Ellipse({2, 2, 0}, 0.5, 0, 2 * kPi),
                    MakeBox(-kR5, -kR5, kR5, kR5)},
        ExtentsCase{"RotatedHalfEllipse", Ellipse({2, 2, 0}, 0.5, 0, kPi),
                    MakeBox(-kR5, -2, 2, kR5)},
        ExtentsCase{"EllipseArcWrappingPastTwoPi", Ellipse({2, 0, 0}, 0.5, 1.5 * kPi, 0.25 * kPi),
                    MakeBox(0, -1, 2, std::sin(0.25 * kPi) * 1.0)},
        ExtentsCase{"BulgeCounterclockwiseGoesRightHandSide",
                    Polyline({{{0, 0}, 1.0}, {{2, 0}, 0.0}}), MakeBox(0, -1, 2, 0)},
        ExtentsCase{"BulgeClockwiseGoesLeftHandSide", Polyline({{{0, 0}, -1.0}, {{2, 0}, 0.0}}),
                    MakeBox(0, 0, 2, 1)},
        ExtentsCase{"ClosingSegmentBulge", Polyline({{{0, 0}, 0.0}, {{2, 0}, 1.0}}, true),
                    MakeBox(0, 0, 2, 1)},
        ExtentsCase{"ConstantWidthStraight", Polyline({{{0, 0}}, {{10, 0}}}, false, 2.0),
                    MakeBox(0, -1, 10, 1)},
        ExtentsCase{"TaperedWidth", Polyline({{{0, 0}, 0.0, 0.0, 4.0}, {{10, 0}}}),
                    MakeBox(0, -2, 10, 2)},
        ExtentsCase{"WideArcSegment", Polyline({{{0, 0}, -1.0, 0.5, 0.5}, {{2, 0}}}),
                    MakeBox(-0.25, 0, 2.25, 1.25)},
        ExtentsCase{"QuadraticSplineStaysBelowItsHull",
                    Spline(2, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}),
                    MakeBox(0, 0, 2, 1)},
        ExtentsCase{"RationalQuarterCircle",
                    Spline(2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 0, 1, 1, 1},
                           {1, std::sqrt(0.5), 1}),
                    MakeBox(0, 0, 1, 1)},
        ExtentsCase{"SolidCorners", SolidShape{{{{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {4, 3, 0}}}},
                    MakeBox(0, 0, 4, 3)},
        ExtentsCase{
            "ImageRotated30",
            ImageShape{{0, 0, 0},
                       {0.1 * std::cos(kPi / 6), 0.1 * std::sin(kPi / 6), 0},
                       {-0.1 * std::sin(kPi / 6), 0.1 * std::cos(kPi / 6), 0},
                       640,
                       480,
                       ""},
            MakeBox(-48 * 0.5, 0, 64 * std::cos(kPi / 6), 64 * 0.5 + 48 * std::cos(kPi / 6))},
        ExtentsCase{"HatchClockwiseArcEdge", HalfDiscHatch(false), MakeBox(0, -1, 2, 0)},
        ExtentsCase{"HatchCounterclockwiseArcEdge", HalfDiscHatch(true), MakeBox(0, -1, 2, 0)},
        ExtentsCase{"Point", PointShape{{3, 4, 0}}, MakeBox(3, 4, 3, 4)}),
    [](const auto& testInfo) { return testInfo.param.name; });

// An insert has a position but draws nothing by itself, so it must not add its insertion point to
// a box. Empty differs from the one-point box that PointShape yields.
TEST(ExtentsTest, ShapesWithoutOwnGeometryAreEmpty) {
  EXPECT_TRUE(ExtentsOf(Shape{}).Empty());
  EXPECT_TRUE(ExtentsOf(InsertShape{"B", {1, 1, 0}}).Empty());
  EXPECT_TRUE(ExtentsOf(PolylineShape{}).Empty());
  EXPECT_TRUE(ExtentsOf(TextShape{}).Empty());  // no characters
}

TEST(ExtentsTest, SplineThroughFitPointsCoversThem) {
  SplineShape s;
  // No control points or knots are set, so the curve has to be built from these points. Its exact
  // bulge is not pinned down, hence limits rather than a box.
  s.fitPoints = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  const Box box = ExtentsOf(s);
  EXPECT_LE(box.minX, 0.0);
  EXPECT_GE(box.maxX, 3.0);
  EXPECT_GE(box.maxY, 1.0);
  EXPECT_LT(box.maxY, 1.5);  // an interpolating curve, not its fit polygon's offsets
}

TEST(ExtentsTest, TransformedShapeKeepsExactArcExtents) {
  // A quarter arc placed by a block rotated 90 degrees: it must still touch the circle's top.
  const Affine2D xf = BlockTransform({10, 0}, 1, 1, 90, {0, 0});
  // The rotation turns the arc's 0..90 degrees into 90..180 about (10, 0), which gives x from 9 to
  // 10 and y from 0 to 1.
  EXPECT_TRUE(BoxNear(ExtentsOf(ArcShape{{0, 0, 0}, 1, 0, 90}, xf), MakeBox(9, 0, 10, 1), 1e-12));
}

}  // namespace
}  // namespace korvelin::engine::geometry
