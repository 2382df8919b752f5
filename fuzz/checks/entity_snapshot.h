// What a round trip must keep of every entity: handle, type, layer, text. A sorted list of these
// compares two loads of a drawing regardless of where in the file an entity was added.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/drawing/drawing.h"

namespace korvelin::fuzz {

struct EntityFacts {
  std::uint64_t handle = 0;
  std::string type;
  std::string layer;
  std::string text;

  friend auto operator<=>(const EntityFacts&, const EntityFacts&) = default;
};

// The facts of every entity of `drawing`, sorted.
inline std::vector<EntityFacts> Snapshot(const engine::drawing::Drawing& drawing) {
  std::vector<EntityFacts> facts;
  facts.reserve(drawing.EntityCount());
  for (engine::drawing::EntityId id = 0; id < drawing.EntityCount(); ++id) {
    const engine::drawing::Entity& e = drawing.GetEntity(id);
    facts.push_back({e.handle, e.type, e.layer, e.text});
  }
  std::sort(facts.begin(), facts.end());
  return facts;
}

}  // namespace korvelin::fuzz
