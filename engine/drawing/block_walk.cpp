// Block references: walking their contents with the combined transform, and entity extents.
#include <cmath>

#include "engine/drawing/drawing.h"
#include "engine/dxf/dxf_error.h"
#if KORVELIN_DRAWING_HAS_GEOMETRY
#include "engine/geometry/extents.h"
#endif

namespace korvelin::engine::drawing {
namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

using Affine2d = Drawing::Affine2d;

// The transform of one cell of an INSERT: base point to origin, scale, rotate, move to the
// insertion point plus the cell's offset along the rotated axes.
Affine2d InsertTransform(const geometry::InsertShape& ins, Vec3 base, int column, int row) {
  double r = ins.rotation * kDegToRad;
  double c = std::cos(r), s = std::sin(r);
  double ox = column * ins.columnSpacing, oy = row * ins.rowSpacing;
  Affine2d m;
  m.a = c * ins.scale.x;
  m.b = -s * ins.scale.y;
  m.d = s * ins.scale.x;
  m.e = c * ins.scale.y;
  m.c = ins.insert.x + c * ox - s * oy - (m.a * base.x + m.b * base.y);
  m.f = ins.insert.y + s * ox + c * oy - (m.d * base.x + m.e * base.y);
  return m;
}

#if !KORVELIN_DRAWING_HAS_GEOMETRY
// A coarse box used until the geometry library provides exact extents: defining points only,
// circles and arcs by their full circle.
geometry::Box BasicExtents(const geometry::Shape& shape) {
  using namespace geometry;
  Box b;
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, PointShape>) {
          b.Extend(s.position);
        } else if constexpr (std::is_same_v<T, LineShape>) {
          b.Extend(s.start);
          b.Extend(s.end);
        } else if constexpr (std::is_same_v<T, CircleShape> || std::is_same_v<T, ArcShape>) {
          b.Extend(s.center.x - s.radius, s.center.y - s.radius);
          b.Extend(s.center.x + s.radius, s.center.y + s.radius);
        } else if constexpr (std::is_same_v<T, EllipseShape>) {
          double r = std::hypot(s.majorAxis.x, s.majorAxis.y);
          b.Extend(s.center.x - r, s.center.y - r);
          b.Extend(s.center.x + r, s.center.y + r);
        } else if constexpr (std::is_same_v<T, PolylineShape>) {
          for (const auto& v : s.vertices) b.Extend(v.point);
        } else if constexpr (std::is_same_v<T, SplineShape>) {
          for (const auto& p : s.controlPoints) b.Extend(p);
          for (const auto& p : s.fitPoints) b.Extend(p);
        } else if constexpr (std::is_same_v<T, SolidShape>) {
          for (const auto& p : s.corners) b.Extend(p);
        } else if constexpr (std::is_same_v<T, HatchShape>) {
          for (const auto& path : s.paths) {
            for (const auto& v : path.vertices) b.Extend(v.point);
            for (const auto& e : path.edges) {
              b.Extend(e.start);
              b.Extend(e.end);
            }
          }
        } else if constexpr (std::is_same_v<T, TextShape> || std::is_same_v<T, MTextShape>) {
          b.Extend(s.insert);
        } else if constexpr (std::is_same_v<T, ImageShape>) {
          b.Extend(s.insert);
          b.Extend(s.insert.x + s.u.x * s.pixelsU + s.v.x * s.pixelsV,
                   s.insert.y + s.u.y * s.pixelsU + s.v.y * s.pixelsV);
        }
      },
      shape);
  return b;
}
#endif

geometry::Box ShapeExtents(const geometry::Shape& shape) {
#if KORVELIN_DRAWING_HAS_GEOMETRY
  return geometry::ExtentsOf(shape);
#else
  return BasicExtents(shape);
#endif
}

geometry::Box TransformBox(const geometry::Box& box, const Affine2d& m) {
  geometry::Box out;
  if (box.Empty()) return out;
  for (Vec2 p : {Vec2{box.minX, box.minY}, Vec2{box.maxX, box.minY}, Vec2{box.minX, box.maxY},
                 Vec2{box.maxX, box.maxY}}) {
    out.Extend(m.Apply(p));
  }
  return out;
}

}  // namespace

Drawing::Affine2d Drawing::Affine2d::Then(const Affine2d& o) const {
  return Affine2d{o.a * a + o.b * d, o.a * b + o.b * e, o.a * c + o.b * f + o.c,
                  o.d * a + o.e * d, o.d * b + o.e * e, o.d * c + o.e * f + o.f};
}

double Drawing::Affine2d::Scale() const { return std::sqrt(std::fabs(a * e - b * d)); }

double Drawing::Affine2d::RotationDegrees() const { return std::atan2(d, a) / kDegToRad; }

void Drawing::WalkBlockReference(EntityId id, const std::function<void(const Visit&)>& visit,
                                 std::vector<std::string>* notes, int maxDepth) const {
  std::vector<const BlockDef*> path;
  std::function<void(const Entity&, const Affine2d&, int)> walk =
      [&](const Entity& ref, const Affine2d& outer, int depth) {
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
        bool dimension = ref.type == "DIMENSION";
        for (int row = 0; row < ins->rows; ++row) {
          for (int col = 0; col < ins->columns; ++col) {
            Affine2d local = dimension ? Affine2d{} : InsertTransform(*ins, block->basePoint, col, row);
            Affine2d m = local.Then(outer);
            for (EntityId child : block->entities) {
              const Entity& e = entities_[child];
              visit(Visit{child, &e, m, depth});
              if (std::holds_alternative<geometry::InsertShape>(e.shape)) walk(e, m, depth + 1);
            }
          }
        }
        path.pop_back();
      };
  const Entity& ref = entities_.at(id);
  walk(ref, Affine2d{}, 1);
}

geometry::Box Drawing::Extents(EntityId id) const {
  const Entity& e = entities_.at(id);
  const auto* ins = std::get_if<geometry::InsertShape>(&e.shape);
  if (ins == nullptr) return ShapeExtents(e.shape);
  const BlockDef* block = FindBlock(ins->blockName);
  if (block == nullptr) return {};
  // The block's own box in block coordinates, cached per block; its nested references through
  // their own cached boxes. The guard entry stops a block that contains itself.
  std::function<geometry::Box(const BlockDef&, int)> blockBox = [&](const BlockDef& b, int depth) {
    auto& cache = blockExtentsCache_;
    std::string key = b.name;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    cache[key] = geometry::Box{};
    geometry::Box box;
    if (depth <= 64) {
      for (EntityId child : b.entities) {
        const Entity& c = entities_[child];
        const auto* cins = std::get_if<geometry::InsertShape>(&c.shape);
        if (cins == nullptr) {
          box.Extend(ShapeExtents(c.shape));
          continue;
        }
        const BlockDef* nested = FindBlock(cins->blockName);
        if (nested == nullptr) continue;
        geometry::Box inner = blockBox(*nested, depth + 1);
        bool dim = c.type == "DIMENSION";
        for (int row = 0; row < cins->rows; ++row) {
          for (int col = 0; col < cins->columns; ++col) {
            box.Extend(TransformBox(inner, dim ? Affine2d{}
                                               : InsertTransform(*cins, nested->basePoint, col, row)));
          }
        }
      }
    }
    cache[key] = box;
    return box;
  };
  geometry::Box inner = blockBox(*block, 1);
  geometry::Box out;
  bool dim = e.type == "DIMENSION";
  for (int row = 0; row < ins->rows; ++row) {
    for (int col = 0; col < ins->columns; ++col) {
      out.Extend(TransformBox(inner, dim ? Affine2d{} : InsertTransform(*ins, block->basePoint, col, row)));
    }
  }
  for (EntityId a : e.attributes) out.Extend(ShapeExtents(entities_[a].shape));
  return out;
}

}  // namespace korvelin::engine::drawing
