/*
 * Runs the two clippers against a 10 by 10 window and compares the results with figures worked out
 * by hand. Open polylines come back as separate runs, so ExpectRuns compares the number of runs
 * and then each run's points in order. Clipped rings are judged by bounding box, area and vertex
 * count, which do not depend on the vertex a ring starts at.
 */
#include "engine/plot/clip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvelin::engine::plot {
namespace {

using geometry::Box;
using geometry::Vec2;
using Points = std::vector<Vec2>;

Box Window() {
  Box box;
  box.Extend(0, 0);
  box.Extend(10, 10);
  return box;
}

void ExpectRuns(const std::vector<Points>& actual, const std::vector<Points>& expected,
                const std::string& name) {
  // The counts are asserted first because the loops below index both lists by the actual sizes.
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    ASSERT_EQ(actual[i].size(), expected[i].size()) << name << " run " << i;
    for (std::size_t k = 0; k < actual[i].size(); ++k) {
      EXPECT_NEAR(actual[i][k].x, expected[i][k].x, 1e-12) << name << " run " << i << " pt " << k;
      EXPECT_NEAR(actual[i][k].y, expected[i][k].y, 1e-12) << name << " run " << i << " pt " << k;
    }
  }
}

TEST(ClipPolyline, KeepsTheInsidePiecesAsJoinedRuns) {
  struct Case {
    const char* name;
    Points input;
    std::vector<Points> expected;
  };
  // In "corner cut" the line y = x + 6 enters at (0, 6) and leaves at (4, 10). A single point
  // inside comes back doubled, as a run of no length.
  const Case cases[] = {
      {"inside", {{1, 1}, {5, 1}, {5, 5}}, {{{1, 1}, {5, 1}, {5, 5}}}},
      {"outside", {{-5, -5}, {-1, 20}}, {}},
      {"crossing both sides", {{-5, 5}, {15, 5}}, {{{0, 5}, {10, 5}}}},
      {"leaves and comes back",
       {{1, 1}, {20, 1}, {20, 9}, {1, 9}},
       {{{1, 1}, {10, 1}}, {{10, 9}, {1, 9}}}},
      {"corner cut", {{-1, 5}, {5, 11}}, {{{0, 6}, {4, 10}}}},
      {"along an edge counts as inside", {{0, -2}, {0, 12}}, {{{0, 0}, {0, 10}}}},
      {"a dot inside", {{3, 3}}, {{{3, 3}, {3, 3}}}},
      {"a dot outside", {{-3, 3}}, {}},
  };
  for (const Case& c : cases) ExpectRuns(ClipPolyline(c.input, Window()), c.expected, c.name);
}

TEST(ClipRing, CutsTheRingToTheWindow) {
  // A square overlapping the window's right half: the result is the overlap rectangle.
  const Points ring = {{5, -5}, {15, -5}, {15, 15}, {5, 15}};
  const Points clipped = ClipRing(ring, Window());
  Box box;
  for (const Vec2& p : clipped) box.Extend(p);
  EXPECT_EQ(box.minX, 5);
  EXPECT_EQ(box.maxX, 10);
  EXPECT_EQ(box.minY, 0);
  EXPECT_EQ(box.maxY, 10);
  // Area by the shoelace formula: 5 x 10.
  double area = 0;
  // The index wraps so that the last vertex joins the first. The sign of the sum depends on the
  // ring's direction, hence the abs.
  for (std::size_t i = 0; i < clipped.size(); ++i) {
    const Vec2& a = clipped[i];
    const Vec2& b = clipped[(i + 1) % clipped.size()];
    area += a.x * b.y - b.x * a.y;
  }
  EXPECT_NEAR(std::abs(area) / 2, 50, 1e-9);

  EXPECT_TRUE(ClipRing(Points{{20, 20}, {30, 20}, {30, 30}}, Window()).empty());
  EXPECT_EQ(ClipRing(Points{{1, 1}, {2, 1}, {2, 2}}, Window()).size(), 3u);
}

}  // namespace
}  // namespace korvelin::engine::plot
