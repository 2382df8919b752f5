#include "engine/host/document_state.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/parallel_slices.h"
#include "host/host_error.h"

namespace korvelin::engine {

namespace {

// The box of every entity of the space, in the space's order. On a large space the entities are
// measured in contiguous slices on worker threads; the result, and the failure reported for a
// damaged entity (the first in the space's order), are the same as on one thread.
ParallelArray<SpaceIndex::Entry> MeasureSpace(const drawing::Drawing& drawing,
                                              const drawing::Space& space) {
  const std::vector<drawing::EntityId>& ids = space.entities;
  const bool concurrent = ids.size() >= kConcurrentItemsFrom;
  ParallelArray<SpaceIndex::Entry> entries(ids.size(), concurrent);
  if (concurrent) drawing.PrepareConcurrentExtents();
  ParallelSlices(ids.size(), concurrent, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) entries[i] = {drawing.Extents(ids[i]), ids[i]};
  });
  return entries;
}

void LoadSpace(const drawing::Drawing& drawing, const drawing::Space& space, SpaceIndex& index) {
  index.Load(MeasureSpace(drawing, space));
}

// What a closed document hands back: its drawing and window indexes.
struct Released {
  std::unique_ptr<drawing::Drawing> drawing;
  SpaceIndex modelIndex, paperIndex;
};

}  // namespace

DocumentState::DocumentState(std::unique_ptr<drawing::Drawing> drawing, dxf::DrawingLock lock)
    : drawing_(std::move(drawing)), lock_(std::move(lock)) {
  LoadSpace(*drawing_, drawing_->ModelSpace(), modelIndex_);
  LoadSpace(*drawing_, drawing_->PaperSpace(), paperIndex_);
}

drawing::Drawing& DocumentState::CheckLive(std::string_view member, bool whole) {
  if (!drawing_) throw host::HostError(std::string(member) + ": the drawing is closed");
  // Once a read found the mapped file cut short, no call goes on with what is left of it.
  if (whole && drawing_->File().CutShort()) {
    try {
      drawing_->File().RequireWhole();
    } catch (const dxf::DxfError& error) {
      throw host::HostError(std::string(member) + ": " + error.what());
    }
  }
  return *drawing_;
}

std::shared_ptr<void> DocumentState::MarkClosed() {
  auto released = std::make_shared<Released>();
  released->drawing = std::move(drawing_);
  lock_.Release();
  std::swap(released->modelIndex, modelIndex_);
  std::swap(released->paperIndex, paperIndex_);
  addedBoxes_.clear();
  addedMTexts_.clear();
  addedImages_.clear();
  addedImageDefinitions_.clear();
  addedEntities_.clear();
  selectionSets_.clear();
  return released;
}

void DocumentState::DropMappedFileInBackground(const std::shared_ptr<void>& released) {
  // Below this the threads cost the end of the process about what they save: at 16 MB the drop
  // takes about 1 ms, little more than what is left of the run beside it.
  constexpr std::size_t kInBackgroundFrom = std::size_t{64} << 20;
  // A piece per 16 MB, at most eight: one thread took 17 ms for 161 MB, eight 3.5 ms.
  constexpr std::size_t kBytesPerPiece = std::size_t{16} << 20;
  constexpr std::size_t kMostPieces = 8;
  auto closed = std::static_pointer_cast<Released>(released);
  if (!closed || !closed->drawing) return;
  const std::size_t size = closed->drawing->File().Bytes().size();
  if (size < kInBackgroundFrom) return;
  const std::size_t pieces = std::min(kMostPieces, size / kBytesPerPiece);
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    try {
      std::thread([closed, piece, pieces] {
        closed->drawing->File().DropMappedPages(piece, pieces);
      }).detach();
    } catch (const std::system_error&) {
      // The rest of the pages stay mapped until the end of the process.
      return;
    }
  }
}

void DocumentState::RequireRoomForEntity(std::string_view member) {
  drawing::Drawing& drawing = Live(member);
  if (addedEntities_.size() >= kMaxAddedEntities) {
    throw host::HostError(std::string(member) + ": " + drawing.FullName().string() +
                          " has received " + std::to_string(kMaxAddedEntities) +
                          " new entities since it was opened, the most one run may add");
  }
}

drawing::EntityId DocumentState::AddIndexedEntity(drawing::SpaceKind space,
                                                  std::vector<dxf::NewTag> tags) {
  RequireRoomForEntity("AddEntity");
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
