// Block references: walking their contents with the combined transform, and entity extents.
#include <cmath>

#include "engine/drawing/drawing.h"
#include "engine/dxf/dxf_error.h"
#include "engine/geometry/extents.h"
#include "engine/geometry/transform.h"

namespace korvelin::engine::drawing {
namespace {

using geometry::Affine2D;

// The transform of one cell of an INSERT (a DIMENSION's block is drawn as it stands).
Affine2D CellTransform(bool dimension, const geometry::InsertShape& ins, Vec3 base, int column,
                       int row) {
  if (dimension) return Affine2D{};
  return geometry::ArrayCellTransform(ins, Vec2{base.x, base.y}, column, row);
}

geometry::Box ShapeExtents(const geometry::Shape& shape) { return geometry::ExtentsOf(shape); }

geometry::Box TransformBox(const geometry::Box& box, const Affine2D& m) {
  geometry::Box out;
  if (box.Empty()) return out;
  for (Vec2 p : {Vec2{box.minX, box.minY}, Vec2{box.maxX, box.minY}, Vec2{box.minX, box.maxY},
                 Vec2{box.maxX, box.maxY}}) {
    out.Extend(m.Apply(p));
  }
  return out;
}

// The box of the cells of an array INSERT whose block box is `inner`. Each cell's box corner
// moves linearly with the column and row, so the corner cells bound all the others: four
// transforms, however many cells the counts ask for.
geometry::Box ArrayBox(bool dimension, const geometry::InsertShape& ins, Vec3 base,
                       const geometry::Box& inner) {
  geometry::Box out;
  for (int row : {0, ins.rows - 1}) {
    for (int col : {0, ins.columns - 1}) {
      out.Extend(TransformBox(inner, CellTransform(dimension, ins, base, col, row)));
    }
  }
  return out;
}

}  // namespace

void Drawing::WalkBlockReference(EntityId id, const std::function<void(const Visit&)>& visit,
                                 std::vector<std::string>* notes, int maxDepth) const {
  std::vector<const BlockDef*> path;
  std::size_t visits = 0;
  bool stopped = false;
  std::function<void(const Entity&, const Affine2D&, int)> walk =
      [&](const Entity& ref, const Affine2D& outer, int depth) {
        const auto* ins = std::get_if<geometry::InsertShape>(&ref.shape);
        if (ins == nullptr) return;
        const BlockDef* block = FindBlock(ins->blockName);
        if (block == nullptr) {
          if (notes) notes->push_back("block \"" + ins->blockName + "\" is not defined; skipped");
          return;
        }
        if (depth > maxDepth) {
          if (notes) {
            notes->push_back("block \"" + block->name + "\" nested deeper than " +
                             std::to_string(maxDepth) + " levels; skipped");
          }
          return;
        }
        if (std::find(path.begin(), path.end(), block) != path.end()) {
          if (notes) notes->push_back("block \"" + block->name + "\" contains itself; skipped");
          return;
        }
        path.push_back(block);
        for (int row = 0; row < ins->rows && !stopped; ++row) {
          for (int col = 0; col < ins->columns && !stopped; ++col) {
            Affine2D m = geometry::Compose(
                outer, CellTransform(ref.type == "DIMENSION", *ins, block->basePoint, col, row));
            for (EntityId child : block->entities) {
              if (++visits > kMaxBlockVisits) {
                if (notes) {
                  notes->push_back("block reference expands to more than " +
                                   std::to_string(kMaxBlockVisits) + " entities; stopped");
                }
                stopped = true;
                break;
              }
              const Entity& e = GetEntity(child);
              visit(Visit{child, &e, m, depth});
              if (std::holds_alternative<geometry::InsertShape>(e.shape)) walk(e, m, depth + 1);
              if (stopped) break;
            }
          }
        }
        path.pop_back();
      };
  walk(GetEntity(id), Affine2D{}, 1);
}

geometry::Box Drawing::ShapeBox(EntityId id) const {
  geometry::Shape scratch;
  return ShapeExtents(entities_.ShapeOf(id, scratch));
}

geometry::Box Drawing::Extents(EntityId id) const { return EntityBox(id, 1); }

geometry::Box Drawing::EntityBox(EntityId id, int depth) const {
  geometry::Shape scratch;
  const geometry::Shape& shape = entities_.ShapeOf(id, scratch);
  const auto* ins = std::get_if<geometry::InsertShape>(&shape);
  if (ins == nullptr) return ShapeExtents(shape);
  // Attributes count even when the block is missing or empty.
  geometry::Box out;
  for (EntityId a : entities_.AttributeIds(id)) out.Extend(ShapeBox(a));
  const BlockDef* block = FindBlock(ins->blockName);
  if (block == nullptr) return out;
  const bool dimension = entities_.IsDimension(id);
  out.Extend(ArrayBox(dimension, *ins, block->basePoint, BlockBox(*block, depth)));
  return out;
}

void Drawing::PrepareConcurrentExtents() const {
  for (const BlockDef& block : blocks_.All()) BlockBox(block, 1);
}

geometry::Box Drawing::BlockBox(const BlockDef& b, int depth) const {
  // The block's own box in block coordinates, cached per block; nested references through their
  // own cached boxes. The empty guard entry stops a block that contains itself.
  auto& cache = blockExtentsCache_;
  if (auto it = cache.find(b.name); it != cache.end()) return it->second;
  cache[b.name] = geometry::Box{};
  geometry::Box box;
  if (depth <= kMaxBlockDepth) {
    for (EntityId child : b.entities) box.Extend(EntityBox(child, depth + 1));
  }
  cache[b.name] = box;
  return box;
}

}  // namespace korvelin::engine::drawing
