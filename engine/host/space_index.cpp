#include "engine/host/space_index.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include "core/parallel_slices.h"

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

// Edges included on both; all four comparisons made, without a branch between them. (With SSE2
// the entries are tested by EntryTest instead.)
[[maybe_unused]] bool Covers(const Box& window, const Box& box) {
  return (box.minX >= window.minX) & (box.maxX <= window.maxX) & (box.minY >= window.minY) &
         (box.maxY <= window.maxY);
}
[[maybe_unused]] bool Meets(const Box& window, const Box& box) {
  return (box.minX <= window.maxX) & (box.maxX >= window.minX) & (box.minY <= window.maxY) &
         (box.maxY >= window.minY);
}

// Twice the center, with NaN (an infinite box) read as 0 so that sorting stays well-defined.
double CenterX(const Box& b) {
  const double c = b.minX + b.maxX;
  return c == c ? c : 0.0;
}
double CenterY(const Box& b) {
  const double c = b.minY + b.maxY;
  return c == c ? c : 0.0;
}

const Box& BoxOf(const Entry& e) { return e.first; }
const Box& BoxOf(const Node& n) { return n.box; }

// Sort-tile-recursive order: vertical slabs by center x, each slab by center y, so that every
// run of kFanout items forms a compact node. Slabs hold whole runs, so no node spans two.
template <typename T>
void StrOrder(std::vector<T>& items) {
  const std::size_t n = items.size();
  if (n <= kFanout) return;
  const std::size_t groups = (n + kFanout - 1) / kFanout;
  const auto slabs = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
  const std::size_t slabSize = ((groups + slabs - 1) / slabs) * kFanout;
  std::sort(items.begin(), items.end(),
            [](const T& a, const T& b) { return CenterX(BoxOf(a)) < CenterX(BoxOf(b)); });
  for (std::size_t s = 0; s < n; s += slabSize) {
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(s),
              items.begin() + static_cast<std::ptrdiff_t>(std::min(n, s + slabSize)),
              [](const T& a, const T& b) { return CenterY(BoxOf(a)) < CenterY(BoxOf(b)); });
  }
}

// An unsigned image of a float that sorts as the float does (no NaN reaches it).
std::uint32_t OrderedBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return (u & 0x80000000u) != 0 ? ~u : (u | 0x80000000u);
}

// Moves items in place into buckets: bucket b is to fill [bounds[b], bounds[b + 1]), which must
// hold exactly as many places as it has items. `bucketAt(p)` is the bucket of the item now at
// place p; `swap(p, q)` exchanges two places. Each place below next[b] already holds an item of
// bucket b and every swap settles one more place, so each item moves at most once, straight to
// the next free place of its bucket: the writes touch one place per bucket instead of the
// whole array at random.
template <typename BucketAt, typename Swap>
void Distribute(const std::vector<std::size_t>& bounds, BucketAt&& bucketAt, Swap&& swap) {
  std::vector<std::size_t> next(bounds.begin(), bounds.end() - 1);
  for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
    while (next[b] < bounds[b + 1]) {
      const std::size_t p = next[b];
      const std::size_t home = bucketAt(p);
      if (home == b) {
        ++next[b];
      } else {
        swap(p, next[home]++);
      }
    }
  }
}

// The slab of each item when the items, taken by rank of `centers` (ties by place), are cut
// into slabs of `slabSize`: what sorting them would tell, without sorting them. The centers go
// into 2^16 buckets spread evenly over their range; counting them gives each bucket's ranks, and
// a bucket whose ranks all lie in one slab sends its items there. Only the items of the few
// buckets that a slab boundary cuts are sorted. (Should the centers crowd into one bucket, that
// is a sort of them all: correct, only slower.)
std::vector<std::uint16_t> SlabsByRank(const std::vector<std::uint32_t>& centers,
                                       std::size_t slabSize, bool concurrent) {
  constexpr std::uint64_t kBuckets = std::uint64_t{1} << 16;
  const std::size_t n = centers.size();
  const auto [lowest, highest] = std::minmax_element(centers.begin(), centers.end());
  const std::uint32_t low = *lowest;
  const std::uint64_t span = std::uint64_t{*highest} - low + 1;
  auto bucketOf = [&](std::uint32_t c) {
    return static_cast<std::size_t>((std::uint64_t{c} - low) * kBuckets / span);
  };

  std::vector<std::atomic<std::uint32_t>> counts(kBuckets);
  ParallelSlices(n, concurrent, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      counts[bucketOf(centers[i])].fetch_add(1, std::memory_order_relaxed);
    }
  });
  // Each bucket's first rank, and its slab when it lies in one.
  constexpr std::uint16_t kCut = 0xFFFF;  // more than any slab number (at most 2^14)
  std::vector<std::size_t> firstRank(kBuckets);
  std::vector<std::uint16_t> bucketSlab(kBuckets);
  std::size_t rank = 0;
  for (std::size_t b = 0; b < kBuckets; ++b) {
    const std::size_t count = counts[b].load(std::memory_order_relaxed);
    firstRank[b] = rank;
    const bool cut = count > 0 && rank / slabSize != (rank + count - 1) / slabSize;
    bucketSlab[b] = cut ? kCut : static_cast<std::uint16_t>(rank / slabSize);
    rank += count;
  }

  std::vector<std::uint16_t> slabOf(n);
  ParallelSlices(n, concurrent, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) slabOf[i] = bucketSlab[bucketOf(centers[i])];
  });
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cut;  // center and place
  for (std::size_t i = 0; i < n; ++i) {
    if (slabOf[i] == kCut) cut.emplace_back(centers[i], static_cast<std::uint32_t>(i));
  }
  std::sort(cut.begin(), cut.end());
  for (std::size_t k = 0; k < cut.size();) {
    // The run of one bucket: its items take the bucket's ranks in order.
    const std::size_t b = bucketOf(cut[k].first);
    std::size_t r = firstRank[b];
    for (; k < cut.size() && bucketOf(cut[k].first) == b; ++k) {
      slabOf[cut[k].second] = static_cast<std::uint16_t>(r++ / slabSize);
    }
  }
  return slabOf;
}

// StrOrder for the entries, which are many and 40 bytes each. Only which slab an entry falls in
// depends on its x order, and that is found from the centers as floats (plenty for ordering)
// without sorting them; the entries then move once, in place, into their slabs, and each slab,
// small enough for the cache, is sorted by center y, the slabs spread over worker threads. No
// second copy of the entries is ever made.
void StrOrderEntries(ParallelArray<Entry>& entries) {
  const std::size_t n = entries.size();
  if (n <= kFanout) return;
  const std::size_t groups = (n + kFanout - 1) / kFanout;
  const auto slabs = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
  const std::size_t slabSize = ((groups + slabs - 1) / slabs) * kFanout;
  const std::size_t slabCount = (n + slabSize - 1) / slabSize;
  const bool concurrent = n >= kConcurrentItemsFrom;

  // The slab of each entry, by its rank in x. At most 2^28 groups, so 2^14 slabs: 16 bits.
  std::vector<std::uint16_t> slabOf;
  {
    std::vector<std::uint32_t> centers(n);
    ParallelSlices(n, concurrent, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        centers[i] = OrderedBits(static_cast<float>(CenterX(entries[i].first)));
      }
    });
    slabOf = SlabsByRank(centers, slabSize, concurrent);
  }
  std::vector<std::size_t> bounds(slabCount + 1);
  for (std::size_t s = 0; s <= slabCount; ++s) bounds[s] = std::min(n, s * slabSize);
  Distribute(
      bounds, [&](std::size_t p) { return static_cast<std::size_t>(slabOf[p]); },
      [&](std::size_t p, std::size_t q) {
        std::swap(entries[p], entries[q]);
        std::swap(slabOf[p], slabOf[q]);
      });
  slabOf = {};

  ParallelSlices(slabCount, concurrent, [&](std::size_t first, std::size_t last) {
    for (std::size_t s = first; s < last; ++s) {
      std::sort(entries.begin() + bounds[s], entries.begin() + bounds[s + 1],
                [](const Entry& a, const Entry& b) { return CenterY(a.first) < CenterY(b.first); });
    }
  });
}

// One node per run of kFanout items.
template <typename Items>
std::vector<Node> Group(const Items& items) {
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

// The next float towards minus infinity from a finite `f`, by its bits (the float after a
// positive one has the next smaller image, after a negative one the next larger).
float StepDown(float f) {
  if (f == 0.0f) return -std::numeric_limits<float>::denorm_min();
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  bits = f > 0.0f ? bits - 1 : bits + 1;
  std::memcpy(&f, &bits, sizeof bits);
  return f;
}
// The largest float at most `d` and the smallest at least `d` (a NaN widens to the infinity
// that decides nothing: a window with a NaN corner meets every node and covers none).
float Down(double d) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (!(d >= -kMax)) return -std::numeric_limits<float>::infinity();
  if (d > kMax) return std::numeric_limits<float>::max();
  const float f = static_cast<float>(d);
  return static_cast<double>(f) > d ? StepDown(f) : f;
}
float Up(double d) { return -Down(-d); }

struct FloatWindow {
  float minX, minY, maxX, maxY;
};

// Whether an entry's exact box lies inside the window (kWithin) or meets it, edges included.
// With SSE2 the x and y of a corner are compared together, two doubles at a time.
template <bool kWithin>
class EntryTest {
 public:
#if defined(__SSE2__)
  explicit EntryTest(const Box& window)
      : low_(_mm_loadu_pd(&window.minX)), high_(_mm_loadu_pd(&window.maxX)) {}
#else
  explicit EntryTest(const Box& window) : window_(window) {}
#endif
  bool operator()(const Box& box) const {
#if defined(__SSE2__)
    const __m128d low = _mm_loadu_pd(&box.minX);
    const __m128d high = _mm_loadu_pd(&box.maxX);
    const __m128d pass = kWithin ? _mm_and_pd(_mm_cmpge_pd(low, low_), _mm_cmple_pd(high, high_))
                                 : _mm_and_pd(_mm_cmple_pd(low, high_), _mm_cmpge_pd(high, low_));
    return _mm_movemask_pd(pass) == 3;
#else
    return kWithin ? Covers(window_, box) : Meets(window_, box);
#endif
  }

 private:
#if defined(__SSE2__)
  __m128d low_;   // minX, minY
  __m128d high_;  // maxX, maxY
#else
  Box window_;
#endif
};
static_assert(offsetof(Box, minY) == offsetof(Box, minX) + sizeof(double) &&
                  offsetof(Box, maxY) == offsetof(Box, maxX) + sizeof(double),
              "a box's corners are pairs of doubles");

// Entry ids are 32 bits, so at most 2^32 entries: 8 levels of nodes, and the root above them.
constexpr std::size_t kMaxLevels = 9;

// The kFanout children of one node side by side: the boxes of the nodes rounded outwards to
// floats, coordinate by coordinate, so that testing a window against all of them is a few
// vector comparisons over five cache lines, and where each node's own children begin (entries
// for the lowest level). The short last run of a level has absent nodes after its own.
struct alignas(64) Siblings {
  std::array<float, kFanout> minX, minY, maxX, maxY;
  std::array<std::uint32_t, kFanout> first;

  // An absent node's coordinates are NaN, which no comparison passes: not even an infinite
  // window meets it.
  Siblings() {
    minX.fill(std::numeric_limits<float>::quiet_NaN());
    minY.fill(std::numeric_limits<float>::quiet_NaN());
    maxX.fill(std::numeric_limits<float>::quiet_NaN());
    maxY.fill(std::numeric_limits<float>::quiet_NaN());
    first.fill(0);
  }
  void Set(std::size_t k, const Node& node) {
    minX[k] = Down(node.box.minX);
    minY[k] = Down(node.box.minY);
    maxX[k] = Up(node.box.maxX);
    maxY[k] = Up(node.box.maxY);
    first[k] = node.first;
  }
  // One bit per node, bit k for node k: the nodes that are there.
  std::uint32_t Present() const {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < kFanout; ++k) bits |= std::uint32_t{minX[k] <= maxX[k]} << k;
    return bits;
  }
  // The nodes that meet `w`, whether node k meets it or lies inside it, and the nodes that hold
  // it.
  std::uint32_t Meeting(const FloatWindow& w) const {
    return Test<true, true, false, false>({w.maxX, w.maxY, w.minX, w.minY});
  }
  bool Meets(std::size_t k, const FloatWindow& w) const {
    return minX[k] <= w.maxX && maxX[k] >= w.minX && minY[k] <= w.maxY && maxY[k] >= w.minY;
  }
  bool Inside(std::size_t k, const FloatWindow& w) const {
    return minX[k] >= w.minX && maxX[k] <= w.maxX && minY[k] >= w.minY && maxY[k] <= w.maxY;
  }
  std::uint32_t Holding(const FloatWindow& w) const {
    return Test<true, true, false, false>({w.minX, w.minY, w.maxX, w.maxY});
  }

 private:
  // Bit k set when node k passes all four tests: its minX, minY, maxX and maxY against the
  // four limits in that order, each "at most" the limit (true) or "at least" it (false).
  template <bool kMinX, bool kMinY, bool kMaxX, bool kMaxY>
  std::uint32_t Test(const std::array<float, 4>& limits) const {
    std::uint32_t bits = 0;
#if defined(__SSE2__)
    // Four nodes per comparison; NaN compares false either way, as in the plain loop below.
    const __m128 limitMinX = _mm_set1_ps(limits[0]);
    const __m128 limitMinY = _mm_set1_ps(limits[1]);
    const __m128 limitMaxX = _mm_set1_ps(limits[2]);
    const __m128 limitMaxY = _mm_set1_ps(limits[3]);
    for (std::size_t k = 0; k < kFanout; k += 4) {
      __m128 pass = Compare<kMinX>(_mm_load_ps(&minX[k]), limitMinX);
      pass = _mm_and_ps(pass, Compare<kMinY>(_mm_load_ps(&minY[k]), limitMinY));
      pass = _mm_and_ps(pass, Compare<kMaxX>(_mm_load_ps(&maxX[k]), limitMaxX));
      pass = _mm_and_ps(pass, Compare<kMaxY>(_mm_load_ps(&maxY[k]), limitMaxY));
      bits |= static_cast<std::uint32_t>(_mm_movemask_ps(pass)) << k;
    }
#else
    for (std::size_t k = 0; k < kFanout; ++k) {
      const bool pass = Compare<kMinX>(minX[k], limits[0]) && Compare<kMinY>(minY[k], limits[1]) &&
                        Compare<kMaxX>(maxX[k], limits[2]) && Compare<kMaxY>(maxY[k], limits[3]);
      bits |= std::uint32_t{pass} << k;
    }
#endif
    return bits;
  }

#if defined(__SSE2__)
  template <bool kAtMost>
  static __m128 Compare(__m128 values, __m128 limit) {
    if constexpr (kAtMost) {
      return _mm_cmple_ps(values, limit);
    } else {
      return _mm_cmpge_ps(values, limit);
    }
  }
#else
  template <bool kAtMost>
  static bool Compare(float value, float limit) {
    if constexpr (kAtMost) {
      return value <= limit;
    } else {
      return value >= limit;
    }
  }
#endif
};
static_assert(kFanout % 4 == 0, "runs are compared four nodes at a time");
static_assert(kFanout <= 32, "a run's nodes are bits of one word");

// The nodes of one level as runs of siblings; the many of a large drawing's lowest level on
// worker threads, each run written by one thread.
std::vector<Siblings> Runs(const std::vector<Node>& nodes) {
  std::vector<Siblings> runs((nodes.size() + kFanout - 1) / kFanout);
  ParallelSlices(runs.size(), nodes.size() >= kConcurrentItemsFrom,
                 [&](std::size_t begin, std::size_t end) {
                   for (std::size_t r = begin; r < end; ++r) {
                     const std::size_t first = r * kFanout;
                     const std::size_t count = std::min(kFanout, nodes.size() - first);
                     for (std::size_t k = 0; k < count; ++k) runs[r].Set(k, nodes[first + k]);
                   }
                 });
  return runs;
}

}  // namespace

struct SpaceIndex::Tree {
  // The packed part: the loaded entries in tree order, and the node levels above them
  // (levels[0] groups entries, levels.back() holds the single root), each level as the runs of
  // kFanout siblings that one parent groups. A removed entry keeps its place with the id
  // kNoEntity. `bounds` is the root's exact box.
  ParallelArray<Entry> entries;
  std::vector<std::vector<Siblings>> levels;
  Box bounds;
  std::size_t removed = 0;
  // Entities inserted after the load, as an R*-tree grown one insertion at a time.
  bgi::rtree<Value, bgi::rstar<16>> added;

  // Calls `emit` with the id of every packed entry inside `window` (kWithin) or meeting it, in
  // the order of a depth-first walk that takes a node's children last to first.
  template <bool kWithin, typename Emit>
  void Query(const Box& window, Emit&& emit) const {
    if (levels.empty()) return;
    // The node boxes are rounded outwards, so a window rounded outwards meets every node whose
    // entries may meet the real window, and one rounded inwards covers only nodes that the
    // real window covers: the floats decide nothing that the entries' doubles would not.
    const FloatWindow outer{Down(window.minX), Down(window.minY), Up(window.maxX), Up(window.maxY)};
    const FloatWindow inner{Up(window.minX), Up(window.minY), Down(window.maxX), Down(window.maxY)};
    struct Pending {
      std::uint32_t level;
      std::uint32_t run;
      bool all;  // the parent lies inside the window: every entry below it counts
    };
    // Each step takes one run off and puts at most kFanout back, one level lower.
    std::array<Pending, kMaxLevels * kFanout> stack;
    const EntryTest<kWithin> test(window);
    std::size_t pending = 0;
    if (levels.size() == 1) {
      stack[pending++] = {0, 0, false};
    } else {
      // The root's run holds the root alone: it is tested here, and its children's run is the
      // first one taken.
      const Siblings& top = levels.back().front();
      if (!top.Meets(0, outer)) return;
      stack[pending++] = {static_cast<std::uint32_t>(levels.size() - 2),
                          top.first[0] / static_cast<std::uint32_t>(kFanout), top.Inside(0, inner)};
    }
    while (pending > 0) {
      const Pending p = stack[--pending];
      const Siblings& run = levels[p.level][p.run];
      // Of the few nodes that meet the window, each is tested alone for lying inside it.
      const std::uint32_t meets = p.all ? run.Present() : run.Meeting(outer);
      if (p.level > 0) {
        for (std::uint32_t left = meets; left != 0; left &= left - 1) {
          const auto k = static_cast<std::size_t>(std::countr_zero(left));
          stack[pending++] = {p.level - 1, run.first[k] / static_cast<std::uint32_t>(kFanout),
                              p.all || run.Inside(k, inner)};
        }
        continue;
      }
      // Leaves, last to first, each one's entries in order.
      for (std::uint32_t left = meets; left != 0;) {
        const int k = 31 - std::countl_zero(left);
        left &= ~(std::uint32_t{1} << k);
        const bool all = p.all || run.Inside(static_cast<std::size_t>(k), inner);
        const std::size_t first = run.first[static_cast<std::size_t>(k)];
        const std::size_t end = std::min(entries.size(), first + kFanout);
        for (std::size_t i = first; i < end; ++i) {
          const Entry& e = entries[i];
          if ((all || test(e.first)) && e.second != drawing::kNoEntity) emit(e.second);
        }
      }
    }
  }

  // Marks the packed entry with this box and id removed; false when there is none.
  bool RemovePacked(const Box& box, drawing::EntityId id) {
    if (levels.empty()) return false;
    // Only nodes whose box holds the entry's can hold the entry; the rounded box of a node
    // holds whatever its exact box holds.
    const FloatWindow inside{Up(box.minX), Up(box.minY), Down(box.maxX), Down(box.maxY)};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
    stack.push_back({static_cast<std::uint32_t>(levels.size() - 1), 0});
    while (!stack.empty()) {
      const auto [level, index] = stack.back();
      stack.pop_back();
      const Siblings& run = levels[level][index];
      for (std::uint32_t left = run.Holding(inside); left != 0; left &= left - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(left));
        if (level > 0) {
          stack.push_back({level - 1, run.first[k] / static_cast<std::uint32_t>(kFanout)});
          continue;
        }
        const std::size_t end = std::min(entries.size(), std::size_t{run.first[k]} + kFanout);
        for (std::size_t i = run.first[k]; i < end; ++i) {
          Entry& e = entries[i];
          if (e.second == id && e.first.minX == box.minX && e.first.minY == box.minY &&
              e.first.maxX == box.maxX && e.first.maxY == box.maxY) {
            e.second = drawing::kNoEntity;
            ++removed;
            return true;
          }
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

void SpaceIndex::Load(ParallelArray<Entry>&& entries) {
  auto tree = std::make_unique<Tree>();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!Indexable(entries[i].first)) continue;
    if (kept != i) entries[kept] = entries[i];
    ++kept;
  }
  entries.Truncate(kept);
  tree->entries = std::move(entries);
  // A packed tree queries faster than one grown an insertion at a time, and needs no room
  // beyond its entries and one node per kFanout children.
  StrOrderEntries(tree->entries);
  std::vector<Node> level = Group(tree->entries);
  while (!level.empty()) {
    const bool root = level.size() == 1;
    if (!root) StrOrder(level);
    std::vector<Node> up = root ? std::vector<Node>() : Group(level);
    if (root) tree->bounds = level.front().box;
    tree->levels.push_back(Runs(level));
    level = std::move(up);
  }
  tree_ = std::move(tree);
}

void SpaceIndex::Load(const std::vector<Entry>& entries) {
  ParallelArray<Entry> copy(entries.size(), false);
  std::copy(entries.begin(), entries.end(), copy.begin());
  Load(std::move(copy));
}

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
  std::vector<drawing::EntityId> ids;
  Within(x1, y1, x2, y2, ids);
  return ids;
}

void SpaceIndex::Within(double x1, double y1, double x2, double y2,
                        std::vector<drawing::EntityId>& ids) const {
  const Box window = Window(x1, y1, x2, y2);
  ids.clear();
  tree_->Query<true>(window, [&ids](drawing::EntityId id) { ids.push_back(id); });
  if (!tree_->added.empty()) {
    // covered_by, not within: an entity touching the window's edge counts as inside.
    tree_->added.query(bgi::covered_by(ToBgBox(window)),
                       boost::make_function_output_iterator(
                           [&ids](const Value& value) { ids.push_back(value.second); }));
  }
}

std::vector<drawing::EntityId> SpaceIndex::Intersecting(double x1, double y1, double x2,
                                                        double y2) const {
  const Box window = Window(x1, y1, x2, y2);
  std::vector<drawing::EntityId> ids;
  tree_->Query<false>(window, [&ids](drawing::EntityId id) { ids.push_back(id); });
  if (!tree_->added.empty()) {
    tree_->added.query(bgi::intersects(ToBgBox(window)),
                       boost::make_function_output_iterator(
                           [&ids](const Value& value) { ids.push_back(value.second); }));
  }
  return ids;
}

geometry::Box SpaceIndex::Bounds() const {
  Box bounds;
  if (!tree_->levels.empty()) {
    if (tree_->removed == 0) {
      bounds.Extend(tree_->bounds);
    } else {
      // A removed entry keeps its place, so the root may be larger than what is left.
      for (const Entry& entry : tree_->entries) {
        if (entry.second != drawing::kNoEntity) bounds.Extend(entry.first);
      }
    }
  }
  if (!tree_->added.empty()) {
    const BgBox added = tree_->added.bounds();
    bounds.Extend(added.min_corner().get<0>(), added.min_corner().get<1>());
    bounds.Extend(added.max_corner().get<0>(), added.max_corner().get<1>());
  }
  return bounds;
}

std::size_t SpaceIndex::Size() const {
  return tree_->entries.size() - tree_->removed + tree_->added.size();
}

}  // namespace korvelin::engine
