#include "engine/host/document_state.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "host/host_error.h"

namespace korvelin::engine {

namespace {

// Below this many entities the boxes are computed on the calling thread alone.
constexpr std::size_t kConcurrentExtentsFrom = 50000;
constexpr unsigned kMaxExtentThreads = 8;

// The box of every entity of the space, in the space's order. On a large space the entities are
// cut into contiguous slices measured on worker threads that are joined before it returns; the
// result, and the failure reported for a damaged entity (the first in the space's order), are the
// same as on one thread.
std::vector<SpaceIndex::Entry> MeasureSpace(const drawing::Drawing& drawing,
                                            const drawing::Space& space) {
  const std::vector<drawing::EntityId>& ids = space.entities;
  std::vector<SpaceIndex::Entry> entries(ids.size());
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const unsigned threads =
      ids.size() < kConcurrentExtentsFrom ? 1u : std::min(hardware, kMaxExtentThreads);
  if (threads == 1) {
    for (std::size_t i = 0; i < ids.size(); ++i) entries[i] = {drawing.Extents(ids[i]), ids[i]};
    return entries;
  }
  drawing.PrepareConcurrentExtents();
  struct Slice {
    std::size_t begin = 0, end = 0;
    std::size_t failedAt = SIZE_MAX;
    std::exception_ptr failure;
  };
  std::vector<Slice> slices(threads);
  const std::size_t step = (ids.size() + threads - 1) / threads;
  for (unsigned t = 0; t < threads; ++t) {
    slices[t].begin = std::min(ids.size(), t * step);
    slices[t].end = std::min(ids.size(), slices[t].begin + step);
  }
  auto measure = [&](Slice& slice) {
    for (std::size_t i = slice.begin; i < slice.end; ++i) {
      try {
        entries[i] = {drawing.Extents(ids[i]), ids[i]};
      } catch (...) {
        slice.failedAt = i;
        slice.failure = std::current_exception();
        return;
      }
    }
  };
  {
    std::vector<std::jthread> workers;
    workers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(measure, std::ref(slices[t]));
    measure(slices[0]);
  }
  for (const Slice& slice : slices) {
    if (slice.failure) std::rethrow_exception(slice.failure);
  }
  return entries;
}

void LoadSpace(const drawing::Drawing& drawing, const drawing::Space& space, SpaceIndex& index) {
  index.Load(MeasureSpace(drawing, space));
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
