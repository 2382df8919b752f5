#include "engine/host/space_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

namespace korvelin::engine {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using geometry::Box;
using BgPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BgBox = bg::model::box<BgPoint>;
using Value = std::pair<BgBox, drawing::EntityId>;
using Entry = SpaceIndex::Entry;

// Children per node of the packed tree: 16 boxes of 32 bytes span eight cache lines, cheap to
// scan, and a million entries need only five levels.
constexpr std::size_t kFanout = 16;

// A node of the packed tree: the union of its children's boxes and where they lie in the level
// below (entries for the lowest level).
struct Node {
  Box box;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

BgBox ToBgBox(const Box& box) {
  return BgBox(BgPoint(box.minX, box.minY), BgPoint(box.maxX, box.maxY));
}

// False for an empty box and for one with a NaN coordinate: neither is inside any window nor
// meets one, so neither is worth a place in the tree.
bool Indexable(const Box& box) { return box.minX <= box.maxX && box.minY <= box.maxY; }

// Edges included on both.
bool Covers(const Box& window, const Box& box) {
  return box.minX >= window.minX && box.maxX <= window.maxX && box.minY >= window.minY &&
         box.maxY <= window.maxY;
}
bool Meets(const Box& window, const Box& box) {
  return box.minX <= window.maxX && box.maxX >= window.minX && box.minY <= window.maxY &&
         box.maxY >= window.minY;
}

// Twice the centre, with NaN (an infinite box) read as 0 so that sorting stays well-defined.
double CentreX(const Box& b) {
  const double c = b.minX + b.maxX;
  return c == c ? c : 0.0;
}
double CentreY(const Box& b) {
  const double c = b.minY + b.maxY;
  return c == c ? c : 0.0;
}

const Box& BoxOf(const Entry& e) { return e.first; }
const Box& BoxOf(const Node& n) { return n.box; }

// Sort-tile-recursive order: vertical slabs by centre x, each slab by centre y, so that every
// run of kFanout items forms a compact node. Slabs hold whole runs, so no node spans two.
template <typename T>
void StrOrder(std::vector<T>& items) {
  const std::size_t n = items.size();
  if (n <= kFanout) return;
  const std::size_t groups = (n + kFanout - 1) / kFanout;
  const auto slabs = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
  const std::size_t slabSize = ((groups + slabs - 1) / slabs) * kFanout;
  std::sort(items.begin(), items.end(),
            [](const T& a, const T& b) { return CentreX(BoxOf(a)) < CentreX(BoxOf(b)); });
  for (std::size_t s = 0; s < n; s += slabSize) {
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(s),
              items.begin() + static_cast<std::ptrdiff_t>(std::min(n, s + slabSize)),
              [](const T& a, const T& b) { return CentreY(BoxOf(a)) < CentreY(BoxOf(b)); });
  }
}

// StrOrder for the entries, which are many: the sorts move 8-byte keys (one centre coordinate
// as a float, which is plenty for ordering, and the entry's place) instead of 40-byte entries,
// and the entries are then permuted in place, so no second copy of them is ever made.
void StrOrderEntries(std::vector<Entry>& entries) {
  const std::size_t n = entries.size();
  if (n <= kFanout) return;
  struct Key {
    float centre;
    std::uint32_t index;
  };
  auto less = [](const Key& a, const Key& b) { return a.centre < b.centre; };
  std::vector<Key> keys;
  keys.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    keys.push_back({static_cast<float>(CentreX(entries[i].first)), static_cast<std::uint32_t>(i)});
  }
  std::sort(keys.begin(), keys.end(), less);
  const std::size_t groups = (n + kFanout - 1) / kFanout;
  const auto slabs = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
  const std::size_t slabSize = ((groups + slabs - 1) / slabs) * kFanout;
  for (std::size_t s = 0; s < n; s += slabSize) {
    const std::size_t end = std::min(n, s + slabSize);
    for (std::size_t k = s; k < end; ++k) {
      keys[k].centre = static_cast<float>(CentreY(entries[keys[k].index].first));
    }
    std::sort(keys.begin() + static_cast<std::ptrdiff_t>(s),
              keys.begin() + static_cast<std::ptrdiff_t>(end), less);
  }
  // Position k takes the entry keys[k].index: follow each cycle of the permutation once,
  // marking a placed position by pointing its key at itself.
  for (std::size_t k = 0; k < n; ++k) {
    if (keys[k].index == k) continue;
    const Entry first = entries[k];
    std::size_t at = k;
    while (true) {
      const std::size_t from = keys[at].index;
      keys[at].index = static_cast<std::uint32_t>(at);
      if (from == k) {
        entries[at] = first;
        break;
      }
      entries[at] = entries[from];
      at = from;
    }
  }
}

// One node per run of kFanout items.
template <typename T>
std::vector<Node> Group(const std::vector<T>& items) {
  std::vector<Node> nodes;
  nodes.reserve((items.size() + kFanout - 1) / kFanout);
  for (std::size_t i = 0; i < items.size(); i += kFanout) {
    Node node;
    node.first = static_cast<std::uint32_t>(i);
    node.count = static_cast<std::uint32_t>(std::min(kFanout, items.size() - i));
    for (std::size_t k = i; k < i + node.count; ++k) node.box.Extend(BoxOf(items[k]));
    nodes.push_back(node);
  }
  return nodes;
}

Box Window(double x1, double y1, double x2, double y2) {
  Box w;
  w.minX = std::min(x1, x2);
  w.maxX = std::max(x1, x2);
  w.minY = std::min(y1, y2);
  w.maxY = std::max(y1, y2);
  return w;
}

}  // namespace

struct SpaceIndex::Tree {
  // The packed part: the loaded entries in tree order, and the node levels above them
  // (levels[0] groups entries, levels.back() is the single root). A removed entry keeps its
  // place with the id kNoEntity.
  std::vector<Entry> entries;
  std::vector<std::vector<Node>> levels;
  std::size_t removed = 0;
  // Entities inserted after the load, as an R*-tree grown one insertion at a time.
  bgi::rtree<Value, bgi::rstar<16>> added;

  // Calls `emit` with the id of every packed entry inside `window` (`within`) or meeting it.
  template <typename Emit>
  void Query(const Box& window, bool within, Emit&& emit) const {
    if (levels.empty()) return;
    struct Pending {
      std::uint32_t level;
      std::uint32_t index;
      bool all;  // the node lies inside the window: every entry below it counts
    };
    std::vector<Pending> stack;
    stack.reserve(levels.size() * kFanout);
    stack.push_back({static_cast<std::uint32_t>(levels.size() - 1), 0, false});
    while (!stack.empty()) {
      const Pending p = stack.back();
      stack.pop_back();
      const Node& node = levels[p.level][p.index];
      bool all = p.all;
      if (!all) {
        if (!Meets(window, node.box)) continue;
        all = Covers(window, node.box);
      }
      const std::uint32_t end = node.first + node.count;
      if (p.level == 0) {
        for (std::uint32_t k = node.first; k < end; ++k) {
          const Entry& e = entries[k];
          if (e.second == drawing::kNoEntity) continue;
          if (all || (within ? Covers(window, e.first) : Meets(window, e.first))) emit(e.second);
        }
      } else {
        for (std::uint32_t k = node.first; k < end; ++k) stack.push_back({p.level - 1, k, all});
      }
    }
  }

  // Marks the packed entry with this box and id removed; false when there is none.
  bool RemovePacked(const Box& box, drawing::EntityId id) {
    if (levels.empty()) return false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
    stack.push_back({static_cast<std::uint32_t>(levels.size() - 1), 0});
    while (!stack.empty()) {
      const auto [level, index] = stack.back();
      stack.pop_back();
      const Node& node = levels[level][index];
      if (!Covers(node.box, box)) continue;
      for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
        if (level > 0) {
          stack.push_back({level - 1, k});
          continue;
        }
        Entry& e = entries[k];
        if (e.second == id && e.first.minX == box.minX && e.first.minY == box.minY &&
            e.first.maxX == box.maxX && e.first.maxY == box.maxY) {
          e.second = drawing::kNoEntity;
          ++removed;
          return true;
        }
      }
    }
    return false;
  }
};

SpaceIndex::SpaceIndex() : tree_(std::make_unique<Tree>()) {}
SpaceIndex::~SpaceIndex() = default;
SpaceIndex::SpaceIndex(SpaceIndex&&) noexcept = default;
SpaceIndex& SpaceIndex::operator=(SpaceIndex&&) noexcept = default;

void SpaceIndex::Load(std::vector<Entry>&& entries) {
  auto tree = std::make_unique<Tree>();
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const Entry& e) { return !Indexable(e.first); }),
                entries.end());
  tree->entries = std::move(entries);
  // A packed tree queries faster than one grown an insertion at a time, and needs no room
  // beyond its entries and one node per kFanout children.
  StrOrderEntries(tree->entries);
  std::vector<Node> level = Group(tree->entries);
  while (!level.empty()) {
    const bool root = level.size() == 1;
    if (!root) StrOrder(level);
    std::vector<Node> up = root ? std::vector<Node>() : Group(level);
    tree->levels.push_back(std::move(level));
    level = std::move(up);
  }
  tree_ = std::move(tree);
}

void SpaceIndex::Load(const std::vector<Entry>& entries) { Load(std::vector<Entry>(entries)); }

void SpaceIndex::Insert(const Box& box, drawing::EntityId id) {
  if (!box.Empty()) tree_->added.insert(Value(ToBgBox(box), id));
}

void SpaceIndex::Remove(const Box& box, drawing::EntityId id) {
  if (box.Empty()) return;
  if (tree_->added.remove(Value(ToBgBox(box), id)) > 0) return;
  tree_->RemovePacked(box, id);
}

std::vector<drawing::EntityId> SpaceIndex::Within(double x1, double y1, double x2,
                                                  double y2) const {
  const Box window = Window(x1, y1, x2, y2);
  std::vector<drawing::EntityId> ids;
  tree_->Query(window, true, [&ids](drawing::EntityId id) { ids.push_back(id); });
  if (!tree_->added.empty()) {
    // covered_by, not within: an entity touching the window's edge counts as inside.
    tree_->added.query(bgi::covered_by(ToBgBox(window)),
                       boost::make_function_output_iterator(
                           [&ids](const Value& value) { ids.push_back(value.second); }));
  }
  return ids;
}

std::vector<drawing::EntityId> SpaceIndex::Intersecting(double x1, double y1, double x2,
                                                        double y2) const {
  const Box window = Window(x1, y1, x2, y2);
  std::vector<drawing::EntityId> ids;
  tree_->Query(window, false, [&ids](drawing::EntityId id) { ids.push_back(id); });
  if (!tree_->added.empty()) {
    tree_->added.query(bgi::intersects(ToBgBox(window)),
                       boost::make_function_output_iterator(
                           [&ids](const Value& value) { ids.push_back(value.second); }));
  }
  return ids;
}

std::size_t SpaceIndex::Size() const {
  return tree_->entries.size() - tree_->removed + tree_->added.size();
}

}  // namespace korvelin::engine
