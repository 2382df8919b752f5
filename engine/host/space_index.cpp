#include "engine/host/space_index.h"

#include <algorithm>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

namespace korvelin::engine {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using BgPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BgBox = bg::model::box<BgPoint>;
using Value = std::pair<BgBox, drawing::EntityId>;

BgBox ToBgBox(const geometry::Box& box) {
  return BgBox(BgPoint(box.minX, box.minY), BgPoint(box.maxX, box.maxY));
}

}  // namespace

// R*-tree nodes of up to 16 entries: the usual balance between a shallow tree and cheap node
// scans for boxes of text-sized entities.
struct SpaceIndex::Tree {
  bgi::rtree<Value, bgi::rstar<16>> rtree;
};

SpaceIndex::SpaceIndex() : tree_(std::make_unique<Tree>()) {}
SpaceIndex::~SpaceIndex() = default;
SpaceIndex::SpaceIndex(SpaceIndex&&) noexcept = default;
SpaceIndex& SpaceIndex::operator=(SpaceIndex&&) noexcept = default;

void SpaceIndex::Load(const std::vector<std::pair<geometry::Box, drawing::EntityId>>& entries) {
  std::vector<Value> values;
  values.reserve(entries.size());
  for (const auto& [box, id] : entries) {
    if (!box.Empty()) values.emplace_back(ToBgBox(box), id);
  }
  // The range constructor packs the tree (STR bulk loading), which queries faster than a tree
  // grown one insertion at a time.
  tree_->rtree = bgi::rtree<Value, bgi::rstar<16>>(values.begin(), values.end());
}

void SpaceIndex::Insert(const geometry::Box& box, drawing::EntityId id) {
  if (!box.Empty()) tree_->rtree.insert(Value(ToBgBox(box), id));
}

void SpaceIndex::Remove(const geometry::Box& box, drawing::EntityId id) {
  if (!box.Empty()) tree_->rtree.remove(Value(ToBgBox(box), id));
}

std::vector<drawing::EntityId> SpaceIndex::Within(double x1, double y1, double x2,
                                                  double y2) const {
  const BgBox window(BgPoint(std::min(x1, x2), std::min(y1, y2)),
                     BgPoint(std::max(x1, x2), std::max(y1, y2)));
  std::vector<drawing::EntityId> ids;
  // covered_by, not within: an entity touching the window's edge counts as inside.
  tree_->rtree.query(bgi::covered_by(window),
                     boost::make_function_output_iterator(
                         [&ids](const Value& value) { ids.push_back(value.second); }));
  return ids;
}

std::vector<drawing::EntityId> SpaceIndex::Intersecting(double x1, double y1, double x2,
                                                        double y2) const {
  const BgBox window(BgPoint(std::min(x1, x2), std::min(y1, y2)),
                     BgPoint(std::max(x1, x2), std::max(y1, y2)));
  std::vector<drawing::EntityId> ids;
  tree_->rtree.query(bgi::intersects(window),
                     boost::make_function_output_iterator(
                         [&ids](const Value& value) { ids.push_back(value.second); }));
  return ids;
}

std::size_t SpaceIndex::Size() const { return tree_->rtree.size(); }

}  // namespace korvelin::engine
