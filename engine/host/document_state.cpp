#include "engine/host/document_state.h"

#include <utility>

#include "host/host_error.h"

namespace korvelin::engine {

namespace {

void LoadSpace(const drawing::Drawing& drawing, const drawing::Space& space, SpaceIndex& index) {
  std::vector<SpaceIndex::Entry> entries;
  entries.reserve(space.entities.size());
  for (drawing::EntityId id : space.entities) entries.emplace_back(drawing.Extents(id), id);
  index.Load(std::move(entries));
}

}  // namespace

DocumentState::DocumentState(std::unique_ptr<drawing::Drawing> drawing)
    : drawing_(std::move(drawing)) {
  LoadSpace(*drawing_, drawing_->ModelSpace(), modelIndex_);
  LoadSpace(*drawing_, drawing_->PaperSpace(), paperIndex_);
}

drawing::Drawing& DocumentState::Live(std::string_view member) {
  if (!drawing_) throw host::HostError(std::string(member) + ": the drawing is closed");
  return *drawing_;
}

void DocumentState::MarkClosed() {
  drawing_.reset();
  modelIndex_ = SpaceIndex();
  paperIndex_ = SpaceIndex();
  addedBoxes_.clear();
  addedMTexts_.clear();
  addedImages_.clear();
  addedEntities_.clear();
  selectionSets_.clear();
}

drawing::EntityId DocumentState::AddIndexedEntity(drawing::SpaceKind space,
                                                  std::vector<dxf::NewTag> tags) {
  drawing::Drawing& drawing = Live("AddEntity");
  const drawing::EntityId id = drawing.AddEntity(space, std::move(tags));
  const geometry::Box box = drawing.Extents(id);
  Index(space).Insert(box, id);
  addedBoxes_[id] = box;
  addedEntities_.push_back(id);
  return id;
}

void DocumentState::ReplaceIndexedEntity(drawing::EntityId id, drawing::SpaceKind space,
                                         std::vector<dxf::NewTag> tags) {
  HostCall("AcadEntity", [&] {
    drawing::Drawing& drawing = Live("AcadEntity");
    drawing.ReplaceAddedEntity(id, std::move(tags));
    geometry::Box& box = addedBoxes_[id];
    Index(space).Remove(box, id);
    box = drawing.Extents(id);
    Index(space).Insert(box, id);
  });
}

}  // namespace korvelin::engine
