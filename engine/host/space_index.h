// The window index of one drawing space: the world box of every entity of the space, packed
// into a static R-tree when the drawing opens, plus a small dynamic R-tree for the entities
// added or changed afterwards.
//
// It answers which entities lie entirely inside an axis-parallel window (touching the edge counts
// as inside) and which meet it. Boxes are kept as the doubles they were computed in, so the
// answers are exact at the edges. It knows nothing of layers or of the drawing's order; the
// selection set filters and sorts what it returns. Entities without extent are not indexed and
// are never inside a window. Single-threaded, like the drawing it indexes.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "core/parallel_array.h"
#include "engine/drawing/records.h"
#include "engine/geometry/shapes.h"

namespace korvelin::engine {

class SpaceIndex {
 public:
  using Entry = std::pair<geometry::Box, drawing::EntityId>;

  SpaceIndex();
  ~SpaceIndex();
  SpaceIndex(SpaceIndex&&) noexcept;
  SpaceIndex& operator=(SpaceIndex&&) noexcept;

  // Replaces the contents by `entries` in one packed bulk load (sort-tile-recursive); entries
  // with an empty box are left out. The array becomes the tree's leaf storage, so loading a
  // million entries needs no second copy of them; a large one is sorted on worker threads.
  void Load(ParallelArray<Entry>&& entries);
  void Load(const std::vector<Entry>& entries);
  // Adds one entity; an empty box adds nothing.
  void Insert(const geometry::Box& box, drawing::EntityId id);
  // Removes the entry the entity was inserted or loaded with (same box and id); nothing happens
  // when there is none.
  void Remove(const geometry::Box& box, drawing::EntityId id);

  // The entities whose box lies inside the window spanned by the two corners (in any order),
  // edges included, in no particular order.
  std::vector<drawing::EntityId> Within(double x1, double y1, double x2, double y2) const;
  // The same into `ids` (replacing what it held), so that a caller asking often reuses its room.
  void Within(double x1, double y1, double x2, double y2,
              std::vector<drawing::EntityId>& ids) const;

  // The entities whose box meets the window (edges included), in no particular order.
  std::vector<drawing::EntityId> Intersecting(double x1, double y1, double x2, double y2) const;

  std::size_t Size() const;

  // The box around every entity the index holds (empty when it holds none): the root of the
  // packed tree and the added entities, without a pass over the entities.
  geometry::Box Bounds() const;

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};

}  // namespace korvelin::engine
