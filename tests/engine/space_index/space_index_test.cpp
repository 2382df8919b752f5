// The packed window index against a plain scan of the same boxes: windows whose edges fall
// exactly on box edges, entries added and removed after the load, the bounds of them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/host/space_index.h"

namespace korvelin::engine {
namespace {

using geometry::Box;

Box MakeBox(double minX, double minY, double maxX, double maxY) {
  Box b;
  b.Extend(minX, minY);
  b.Extend(maxX, maxY);
  return b;
}

std::vector<drawing::EntityId> Sorted(std::vector<drawing::EntityId> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// What the index must answer, by scanning every live entry.
std::vector<drawing::EntityId> Scan(const std::vector<SpaceIndex::Entry>& entries,
                                    const Box& window, bool within) {
  std::vector<drawing::EntityId> ids;
  for (const auto& [box, id] : entries) {
    if (within ? window.Contains(box) : window.Intersects(box)) ids.push_back(id);
  }
  return ids;
}

// Boxes on a unit grid (so window edges meet box edges exactly and many centers are equal): a
// few thousand, enough for several levels of nodes, and enough to be sorted on worker threads.
class SpaceIndexOfSize : public ::testing::TestWithParam<drawing::EntityId> {};

TEST_P(SpaceIndexOfSize, AgreesWithAScanAtTheEdgesBeforeAndAfterEdits) {
  const drawing::EntityId count = GetParam();
  std::mt19937 random(11);
  std::uniform_int_distribution<int> corner(0, 200);
  std::uniform_int_distribution<int> size(0, 6);
  std::vector<SpaceIndex::Entry> entries;
  for (drawing::EntityId id = 0; id < count; ++id) {
    const double x = corner(random), y = corner(random);
    entries.emplace_back(MakeBox(x, y, x + size(random), y + size(random)), id);
  }
  entries.emplace_back(Box{}, count);  // no extent: never indexed

  SpaceIndex index;
  index.Load(entries);
  entries.pop_back();
  EXPECT_EQ(index.Size(), entries.size());

  auto check = [&](const char* stage) {
    SCOPED_TRACE(stage);
    Box bounds;
    for (const auto& [box, id] : entries) bounds.Extend(box);
    const Box indexed = index.Bounds();
    EXPECT_EQ(indexed.minX, bounds.minX);
    EXPECT_EQ(indexed.minY, bounds.minY);
    EXPECT_EQ(indexed.maxX, bounds.maxX);
    EXPECT_EQ(indexed.maxY, bounds.maxY);
    std::mt19937 windows(5);
    for (int q = 0, queries = count > 10000 ? 40 : 300; q < queries; ++q) {
      const double x1 = corner(windows), y1 = corner(windows);
      const double x2 = x1 + size(windows) * 4, y2 = y1 + size(windows) * 4;
      const Box window = MakeBox(x1, y1, x2, y2);
      // Corners in either order span the same window.
      EXPECT_EQ(Sorted(index.Within(x2, y1, x1, y2)), Sorted(Scan(entries, window, true)));
      EXPECT_EQ(Sorted(index.Intersecting(x1, y2, x2, y1)), Sorted(Scan(entries, window, false)));
    }
  };
  check("loaded");

  // Remove loaded entries (one with a box that does not match stays), add new ones, move one.
  for (std::size_t k = 0; k < 50; ++k) {
    index.Remove(entries[k * 7].first, entries[k * 7].second);
    entries[k * 7].second = drawing::kNoEntity;
  }
  index.Remove(MakeBox(-5, -5, -4, -4), entries[1].second);
  std::erase_if(entries, [](const auto& e) { return e.second == drawing::kNoEntity; });
  for (drawing::EntityId id = count + 1000; id < count + 1100; ++id) {
    const double x = corner(random), y = corner(random);
    entries.emplace_back(MakeBox(x, y, x + 1, y + 1), id);
    index.Insert(entries.back().first, id);
  }
  index.Remove(entries.back().first, entries.back().second);
  entries.back().first = MakeBox(10, 10, 12, 12);
  index.Insert(entries.back().first, entries.back().second);
  EXPECT_EQ(index.Size(), entries.size());
  check("edited");
}

INSTANTIATE_TEST_SUITE_P(Counts, SpaceIndexOfSize, ::testing::Values(5000, 80000));

// Sixty thousand entries at one place (a block inserted many times over itself) and a few
// elsewhere: the index still finds exactly them.
TEST(SpaceIndex, EntriesPiledAtOnePlace) {
  std::vector<SpaceIndex::Entry> entries;
  for (drawing::EntityId id = 0; id < 60000; ++id) entries.emplace_back(MakeBox(5, 5, 6, 6), id);
  for (drawing::EntityId id = 60000; id < 60010; ++id) {
    entries.emplace_back(MakeBox(id - 59990.0, 0, id - 59989.0, 1), id);
  }
  SpaceIndex index;
  index.Load(entries);
  EXPECT_EQ(index.Within(4, 4, 7, 7).size(), 60000u);
  EXPECT_EQ(Sorted(index.Within(10, 0, 13, 1)),
            (std::vector<drawing::EntityId>{60000, 60001, 60002}));
}

TEST(SpaceIndex, TouchingTheEdgeIsInsideCrossingItIsNot) {
  SpaceIndex index;
  index.Load({{MakeBox(0, 0, 10, 10), 1},
              {MakeBox(0, 0, 10.000000000000002, 10), 2},  // one ulp past the window's edge
              {MakeBox(5, 5, 5, 5), 3},                    // a point
              {MakeBox(std::nextafter(0.0, -1.0), 2, 3, 4), 4}});
  EXPECT_EQ(Sorted(index.Within(0, 0, 10, 10)), (std::vector<drawing::EntityId>{1, 3}));
  EXPECT_EQ(Sorted(index.Intersecting(10, 10, 20, 20)), (std::vector<drawing::EntityId>{1, 2}));
  EXPECT_TRUE(index.Within(5.5, 5.5, 9, 9).empty());
}

// Boxes and windows whose edges lie between two floats, one double apart, over enough entries for
// several levels of nodes: the nodes' rounded boxes decide nothing that the exact ones would not.
TEST(SpaceIndex, EdgesBetweenFloatsAreExact) {
  const double base = 1000.1;  // not a float
  std::vector<SpaceIndex::Entry> entries;
  for (drawing::EntityId id = 0; id < 6000; ++id) {
    const double x = base + (id % 80) * 0.37, y = base + (id / 80) * 0.37;
    entries.emplace_back(MakeBox(x, y, x + 0.3, y + 0.3), id);
  }
  SpaceIndex index;
  index.Load(entries);
  for (int q = 0; q < 200; ++q) {
    const auto& [box, id] = entries[static_cast<std::size_t>(q) * 29];
    for (const double nudge : {-1.0, 0.0, 1.0}) {
      // A window on the box's own edges, moved one double in or out.
      const Box window = MakeBox(std::nextafter(box.minX, box.minX + nudge), box.minY,
                                 std::nextafter(box.maxX, box.maxX - nudge),
                                 std::nextafter(box.maxY, 2e3 * nudge));
      SCOPED_TRACE(q);
      EXPECT_EQ(Sorted(index.Within(window.minX, window.minY, window.maxX, window.maxY)),
                Sorted(Scan(entries, window, true)));
      EXPECT_EQ(Sorted(index.Intersecting(window.minX, window.minY, window.maxX, window.maxY)),
                Sorted(Scan(entries, window, false)));
    }
  }
  // Coordinates beyond the range of floats.
  index.Load({{MakeBox(-1e300, -1e300, 1e300, 1e300), 1}, {MakeBox(1e39, 0, 2e39, 1), 2}});
  EXPECT_EQ(Sorted(index.Within(-1e300, -1e300, 1e300, 1e300)),
            (std::vector<drawing::EntityId>{1, 2}));
  EXPECT_EQ(Sorted(index.Within(1e39, 0, 2e39, 1)), (std::vector<drawing::EntityId>{2}));
  EXPECT_TRUE(index.Within(1.5e39, 0, 2e39, 1).empty());
  EXPECT_EQ(Sorted(index.Intersecting(1.5e39, 0, 2e39, 1)), (std::vector<drawing::EntityId>{1, 2}));
}

}  // namespace
}  // namespace korvelin::engine
