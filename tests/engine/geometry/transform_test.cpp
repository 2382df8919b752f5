/*
 * Checks the plane geometry that places drawing shapes: composing and inverting affine maps,
 * building them from insert data, and carrying whole shapes through them. Most tests work by
 * comparing two routes to the same place: a shape is transformed and then measured, or its points
 * are measured first and transformed one by one. Transforms() supplies the maps shared by several
 * tests and CurvedShapes() the shapes, so an entry added to either widens each test that loops
 * over it. Expected values written as literals are hand calculations of scaling, rotation and
 * translation in that order.
 */
#include "engine/geometry/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/geometry/extents.h"
#include "engine/geometry/tessellate.h"
#include "engine/geometry/text_metrics.h"
#include "geometry_matchers.h"

namespace korvelin::engine::geometry {
namespace {

struct NamedTransform {
  std::string name;
  Affine2D xf;
};

// The last entry is written out directly because scaling along the axes and then rotating keeps
// the axes perpendicular, so BlockTransform cannot produce a shear. Two of the others stretch
// unevenly and three mirror, which is where angles and directions are easiest to get wrong.
std::vector<NamedTransform> Transforms() {
  return {
      {"RotateAndMove", BlockTransform({5, -3}, 1, 1, 37, {1, 2})},
      {"MirrorX", BlockTransform({0, 0}, -1, 1, 0, {0, 0})},
      {"MirrorRotated30", BlockTransform({2, 2}, -2, 2, 30, {0, 0})},
      {"NonUniformRotated20", BlockTransform({1, 0}, 2, 0.5, 20, {0, 0})},
      {"MirroredNonUniform", BlockTransform({0, 1}, 1.5, -0.4, 115, {3, 0})},
      {"Shear", Affine2D{1, 0, 0.7, 1, 0, 0}},
  };
}

TEST(AffineTest, ComposeAppliesInnerFirstAndInverseUndoes) {
  const Vec2 p{3.5, -1.25};
  for (const NamedTransform& outer : Transforms()) {
    for (const NamedTransform& inner : Transforms()) {
      SCOPED_TRACE(outer.name + " after " + inner.name);
      const Affine2D both = Compose(outer.xf, inner.xf);
      EXPECT_TRUE(PointNear(both.Apply(p), outer.xf.Apply(inner.xf.Apply(p)), 1e-12));
      const std::optional<Affine2D> inverse = both.Inverse();
      // Must be an ASSERT, since the next lines dereference the optional.
      ASSERT_TRUE(inverse.has_value());
      EXPECT_TRUE(PointNear(inverse->Apply(both.Apply(p)), p, 1e-12));
      EXPECT_TRUE(PointNear(Compose(both, *inverse).Apply(p), p, 1e-12));
    }
  }
  // A zero factor flattens the plane onto a line, so there is nothing to invert and the result has
  // to be empty.
  EXPECT_FALSE(Affine2D::Scaling(0, 1).Inverse().has_value());
}

struct BlockCase {
  std::string name;
  Vec2 insert;
  double sx, sy, rotation;
  Vec2 base;
  Vec2 point;
  Vec2 expected;
};

class BlockTransformTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTransformTest, ScalesRotatesThenMoves) {
  const BlockCase& c = GetParam();
  const Affine2D xf = BlockTransform(c.insert, c.sx, c.sy, c.rotation, c.base);
  EXPECT_TRUE(PointNear(xf.Apply(c.point), c.expected, 1e-12));
  // Exactly one negative factor mirrors. Two of them make a half turn: MinusBoth takes (2, 3) to
  // (-2, -3) and keeps the orientation.
  EXPECT_EQ(xf.Mirrors(), (c.sx < 0) != (c.sy < 0));
}

// MirrorXThenRotate90 pins the order of steps: (2, 1) less the base (1, 1) is (1, 0), mirrored
// (-1, 0), turned (0, -1), moved (10, 19). Turning before mirroring would give (10, 21).
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockTransformTest,
    ::testing::Values(
        BlockCase{"BasePointGoesToInsert", {10, 20}, 3, 3, 45, {1, 1}, {1, 1}, {10, 20}},
        BlockCase{"Rotate90", {10, 20}, 1, 1, 90, {0, 0}, {2, 0}, {10, 22}},
        BlockCase{"MirrorXThenRotate90", {10, 20}, -1, 1, 90, {1, 1}, {2, 1}, {10, 19}},
        BlockCase{"MirrorY", {0, 0}, 1, -1, 0, {0, 0}, {2, 3}, {2, -3}},
        BlockCase{"NonUniform", {0, 0}, 2, 3, 0, {1, 1}, {2, 2}, {2, 3}},
        BlockCase{"MinusBoth", {0, 0}, -1, -1, 0, {0, 0}, {2, 3}, {-2, -3}}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(BlockTransformTest, ArrayCellOffsetRotatesButDoesNotScale) {
  InsertShape insert;
  insert.insert = {100, 0, 0};
  insert.scale = {2, 2, 1};
  insert.rotation = 90;
  insert.columns = 3;
  insert.rows = 2;
  insert.columnSpacing = 5;
  insert.rowSpacing = 7;
  // Column and row count from zero, so 2 and 1 name the last cell of this 3 by 2 array.
  const Affine2D cell = ArrayCellTransform(insert, {0, 0}, 2, 1);
  // Offset (10, 7) turned a quarter: (-7, 10); the block itself is scaled by 2.
  EXPECT_TRUE(PointNear(cell.Apply(Vec2{0, 0}), {93, 10}, 1e-12));
  // The step (1, 0) is scaled to (2, 0) and turned to (0, 2), hence 12. Had the spacing been
  // scaled as well, the cell's origin would be at (86, 20) instead of (93, 10).
  EXPECT_TRUE(PointNear(cell.Apply(Vec2{1, 0}), {93, 12}, 1e-12));
}

// The transformed shape must cover what the transformed points of its curve cover.
Box BoxOfTransformedCurve(const Shape& shape, const Affine2D& xf) {
  Box box;
  const Tessellation t = Tessellate(shape, 1e-7);
  for (const auto& line : t.polylines) {
    for (const Vec2& p : line) box.Extend(xf.Apply(p));
  }
  // Filled rings count as much as polylines, so a shape that tessellates into either kind
  // contributes all its points.
  for (const auto& ring : t.filled) {
    for (const Vec2& p : ring) box.Extend(xf.Apply(p));
  }
  return box;
}

std::vector<std::pair<std::string, Shape>> CurvedShapes() {
  PolylineShape bulged;
  // A bulge is the tangent of a quarter of the arc's angle, positive for counterclockwise. The 1.0
  // makes a half circle from (0, 0) through (1, -1) to (2, 0); the -0.4 makes a clockwise arc of
  // about 87 degrees.
  bulged.vertices = {{{0, 0}, 1.0}, {{2, 0}, -0.4}, {{3, 1}, 0.0}};
  SplineShape quarter;
  quarter.degree = 2;
  quarter.controlPoints = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  quarter.knots = {0, 0, 0, 1, 1, 1};
  // The middle weight cos 45° makes this quadratic an exact quarter of the unit circle. Its
  // midpoint is (1 + 1.41421) / (2 + 1.41421) = 0.7071 in both coordinates; with equal weights it
  // would be a parabola.
  quarter.weights = {1, std::sqrt(0.5), 1};
  EllipseShape ellipse;
  ellipse.center = {1, 1, 0};
  ellipse.majorAxis = {2, 1, 0};
  ellipse.ratio = 0.3;
  ellipse.startParam = 0.5;
  ellipse.endParam = 4.0;
  HatchShape hatch;
  hatch.solid = true;
  HatchEdge line;
  line.start = {0, 0};
  line.end = {2, 0};
  HatchEdge arc;
  arc.kind = HatchEdge::Kind::kArc;
  arc.center = {1, 0};
  arc.radius = 1;
  arc.startAngle = 0;
  arc.endAngle = 180;
  // The arc's ends, (2, 0) and (0, 0), meet those of the line, so the path closes. The clockwise
  // flag matters because a mirror reverses the direction in which an edge runs.
  arc.counterclockwise = false;
  hatch.paths.push_back({{}, true, {line, arc}});
  return {{"Arc", ArcShape{{1, 2, 0}, 1.5, 30, 200}},
          {"Circle", CircleShape{{-1, 0, 0}, 2}},
          {"EllipseArc", ellipse},
          {"BulgedPolyline", bulged},
          {"RationalSpline", quarter},
          {"HatchWithClockwiseArc", hatch}};
}

// Boxes are compared instead of the shapes themselves because a transform may change the kind of
// shape, as when a stretched arc becomes an ellipse. Both sides work with 1e-7, well below the
// 1e-5 allowed between the boxes.
TEST(TransformedTest, CurvesLandWhereTheirPointsLand) {
  for (const auto& [shapeName, shape] : CurvedShapes()) {
    for (const NamedTransform& t : Transforms()) {
      SCOPED_TRACE(shapeName + " by " + t.name);
      EXPECT_TRUE(BoxNear(ExtentsOf(Transformed(shape, t.xf, 1e-7)),
                          BoxOfTransformedCurve(shape, t.xf), 1e-5));
    }
  }
}

TEST(TransformedTest, ArcStaysArcUnderMirrorAndBecomesEllipseUnderStretch) {
  const Shape arc = ArcShape{{0, 0, 0}, 1, 0, 90};
  const Shape mirrored = Transformed(arc, Affine2D::Scaling(-1, 1));
  ASSERT_TRUE(std::holds_alternative<ArcShape>(mirrored));
  // Mirroring in x sends 0° to 180° and leaves 90° in place. Arcs run counterclockwise from start
  // to end, so the ends must also swap: 90 to 180, not 180 to 90.
  EXPECT_DOUBLE_EQ(std::get<ArcShape>(mirrored).startAngle, 90.0);
  EXPECT_DOUBLE_EQ(std::get<ArcShape>(mirrored).endAngle, 180.0);
  EXPECT_TRUE(std::holds_alternative<EllipseShape>(Transformed(arc, Affine2D::Scaling(2, 1))));
}

TEST(TransformedTest, TextGlyphBoxFollowsTheTransform) {
  std::vector<TextShape> texts(5);
  texts[0].text = "Left";
  texts[1].text = "CT";
  // Justifications are the DXF codes: horizontal 1 is centered and 5 is fit, vertical 3 is top.
  // Fit text spans from its insert to its align point, so both have to be transformed.
  texts[1].horizontalJustification = 1;
  texts[1].verticalJustification = 3;
  texts[1].alignPoint = {2, 1, 0};
  texts[1].hasAlignPoint = true;
  texts[2].text = "Slant";
  texts[2].oblique = 20;
  texts[2].backward = true;
  texts[2].rotation = 10;
  texts[3].text = "Flip";
  texts[3].upsideDown = true;
  texts[3].widthFactor = 0.7;
  texts[3].height = 2.5;
  texts[4].text = "Fit";
  texts[4].horizontalJustification = 5;
  texts[4].insert = {1, 1, 0};
  texts[4].alignPoint = {5, 2, 0};
  texts[4].hasAlignPoint = true;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (const NamedTransform& t : Transforms()) {
      SCOPED_TRACE(texts[i].text + " by " + t.name);
      const std::vector<TextLine> before = LayoutText(texts[i]);
      const std::vector<TextLine> after =
          LayoutText(std::get<TextShape>(Transformed(texts[i], t.xf)));
      ASSERT_EQ(before.size(), 1u);
      ASSERT_EQ(after.size(), 1u);
      const std::vector<Vec2> expected = TextLineCorners(before[0]);
      const std::vector<Vec2> actual = TextLineCorners(after[0]);
      // Corners are compared index by index, so a text covering the right area but reading the
      // wrong way still fails.
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(PointNear(actual[k], t.xf.Apply(expected[k]), 1e-9)) << "corner " << k;
      }
    }
  }
}

TEST(ObjectToWorldTest, ArbitraryAxisRule) {
  struct Case {
    const char* what;
    Vec3 extrusion;
    double elevation;
    Vec2 point, world;  // a point of the object plane and where it lies seen from above
    double worldZ;      // and its height in the world
  };
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"world", {0, 0, 1}, 5, {3, 4}, {3, 4}, 5},
      {"world, not unit", {0, 0, 7}, 5, {3, 4}, {3, 4}, 5},
      {"from behind: mirrored in x", {0, 0, -1}, 5, {3, 4}, {-3, 4}, -5},
      // Within 1/64 of the z axis, Ax = (0, 1, 0) × N.
      {"nearly down", {0.01, 0, -1}, 0, {1, 0}, {-0.99995, 0}, -0.0099995},
      // Tilted: Ax = (0, 0, 1) × N = (−1, 0, 0), Ay = N × Ax = (0, −0.8, 0.6); the elevation
      // moves the point along N.
      {"tilted with elevation", {0, 0.6, 0.8}, 2, {3, -2}, {-3, 1.6 + 1.2}, -1.2 + 1.6},
      {"zero length counts as world", {0, 0, 0}, 5, {3, 4}, {3, 4}, 5},
      {"not a number counts as world", {nan, 0, 1}, 5, {3, 4}, {3, 4}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 2D map takes the elevation when it is built and yields only x and y. ObjectPointToWorld
    // takes it as the point's z, so the world height can be checked only on that route. The 1e-4
    // allows for the rounded literals in the table.
    EXPECT_TRUE(PointNear(ObjectToWorld(c.extrusion, c.elevation).Apply(c.point), c.world, 1e-4));
    const Vec3 world = ObjectPointToWorld(c.extrusion, {c.point.x, c.point.y, c.elevation});
    EXPECT_TRUE(PointNear(Vec2{world.x, world.y}, c.world, 1e-4));
    EXPECT_NEAR(world.z, c.worldZ, 1e-4);
  }
  // Only the direction counts, not the length; the opposite direction is a mirrored plane and so
  // not the world's.
  EXPECT_TRUE(IsWorldExtrusion({0, 0, 2}));
  EXPECT_FALSE(IsWorldExtrusion({0, 0, -1}));
}

// Under a similarity (mirrors included) every run of an MTEXT lies where the transform carries it.
TEST(TransformedTest, MTextGlyphBoxFollowsSimilarities) {
  MTextShape m;
  // The codes break the text into several runs: \P starts a new paragraph, \H0.5x halves the
  // height inside the braces, and \S stacks a fraction.
  m.text = "First line\\P{\\H0.5x;small} and \\S1/2;";
  m.insert = {3, 4, 0};
  m.height = 2;
  m.rotation = 25;
  m.attachment = 6;  // middle right
  for (const NamedTransform& t : Transforms()) {
    // MirrorRotated30 stays in, as its factors -2 and 2 differ only in sign; the uneven scalings
    // and the shear are skipped.
    if (!t.xf.IsSimilarity()) continue;
    SCOPED_TRACE(t.name);
    const std::vector<TextLine> before = LayoutText(m);
    const MTextShape moved = std::get<MTextShape>(Transformed(m, t.xf));
    EXPECT_EQ(moved.mirrored, t.xf.Mirrors());
    const std::vector<TextLine> after = LayoutText(moved);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      const std::vector<Vec2> expected = TextLineCorners(before[i]);
      const std::vector<Vec2> actual = TextLineCorners(after[i]);
      ASSERT_EQ(expected.size(), actual.size());
      for (std::size_t k = 0; k < actual.size(); ++k) {
        EXPECT_TRUE(PointNear(actual[k], t.xf.Apply(expected[k]), 1e-9))
            << before[i].text << " corner " << k;
      }
    }
  }
}

TEST(TransformedTest, NestedInsertComposesUnderSimilarity) {
  InsertShape inner;
  inner.insert = {3, 4, 0};
  inner.scale = {2, -2, 1};
  inner.rotation = 15;
  // Factors of equal size keep this a similarity, so the composition can again be written as one
  // insert with a scale and a rotation. Outer and inner each mirror, and the two mirrors cancel.
  const Affine2D outer = BlockTransform({10, 0}, -0.5, 0.5, 70, {1, 1});
  const Affine2D expected = Compose(outer, BlockTransform(inner, {0.5, 0.5}));
  const Affine2D actual =
      BlockTransform(std::get<InsertShape>(Transformed(inner, outer)), {0.5, 0.5});
  // Three points not on one line determine an affine map, so agreement here means agreement
  // everywhere.
  for (const Vec2& p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}}) {
    EXPECT_TRUE(PointNear(actual.Apply(p), expected.Apply(p), 1e-12));
  }
}

}  // namespace
}  // namespace korvelin::engine::geometry
