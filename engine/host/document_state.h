// The state that every host object handed out for one open drawing shares: the drawing itself,
// whether it is still open, the window index of each space, the named selection sets, and what
// was added since the drawing was opened (new multi-line texts and raster images, kept as
// values so that a later size or rotation can rewrite their tags).
//
// Every host object of a document holds a shared reference to its DocumentState and asks it for
// the drawing on each call; once the document is closed that request throws HostError ("... the
// drawing is closed"), which is how every object of a closed document fails. This is the engine
// side of the host adapter, not part of the host interface. Single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drawing/drawing.h"
#include "engine/drawing/new_records.h"
#include "engine/dxf/drawing_lock.h"
#include "engine/dxf/dxf_error.h"
#include "engine/dxf/mapping_guard.h"
#include "engine/host/space_index.h"
#include "host/acad_objects.h"
#include "host/host_error.h"

namespace korvelin::engine {

// A multi-line text added by AddMText, as the values its tags are made from.
using AddedMText = drawing::NewMText;

// A raster image added by AddRaster, with the handles of the objects that belong to it.
using AddedImage = drawing::NewImage;

// An image definition (IMAGEDEF) added by AddRaster, shared by every image of its picture file.
struct AddedImageDefinition {
  std::uint64_t handle = 0;
  std::uint64_t dictionary = 0;  // the ACAD_IMAGE_DICT that holds it
  std::string path;              // absolute, as the picture was found
  int pixelsU = 0;
  int pixelsV = 0;
  std::vector<std::uint64_t> reactors;  // one IMAGEDEF_REACTOR per image
};

// A named selection set: its members in drawing order (ascending entity id), without repeats.
// `version` changes with every change of the members, so that what was made for the members
// (the host entities handed out for them) is known to be stale. The host object of the set is
// kept while anyone holds it, so that every look-up of the set hands out that same object.
struct SelectionSetData {
  std::string name;
  std::vector<drawing::EntityId> members;
  std::uint64_t version = 0;
  std::weak_ptr<host::AcadSelectionSet> object;
};

// The most entities one open drawing may receive (AddMText, AddRaster) before it is closed, so
// that a run with many frames and a long sign list cannot grow a drawing without end.
inline constexpr std::size_t kMaxAddedEntities = 100000;

class DocumentState {
 public:
  // Takes over an opened drawing and bulk-loads the window index of each space. `lock` says
  // whether the drawing is open for writing (held) or read-only because another program has it.
  explicit DocumentState(std::unique_ptr<drawing::Drawing> drawing, dxf::DrawingLock lock = {});

  // The drawing, for a call named `member` ("AcadSelectionSet.Select"). Throws HostError naming
  // the member when the document is closed, and naming the drawing when another program cut its
  // file short while it was open (dxf_file.h) unless `whole` is false (closing, the file's name).
  // Every host call asks this first, so the common case (open, and no mapped file anywhere cut
  // short) is decided here without a call into the drawing.
  drawing::Drawing& Live(std::string_view member, bool whole = true) {
    if (drawing_ != nullptr && !(whole && dxf::AnyMappingCutShort())) return *drawing_;
    return CheckLive(member, whole);
  }
  bool IsOpen() const { return drawing_ != nullptr; }
  // Releases the drawing's lock and hands back the drawing with its window indexes, to be freed
  // whenever the caller drops them; every later Live() throws.
  std::shared_ptr<void> MarkClosed();
  // For what MarkClosed handed back, when it is kept to the end of the process: the pages of a
  // large drawing's mapped file are dropped in pieces on threads of their own, each holding
  // `released` until it is done, so that the end of the process has fewer to unmap. Nothing for
  // a file of less than 64 MB; pieces whose thread cannot be started stay mapped.
  static void DropMappedFileInBackground(const std::shared_ptr<void>& released);
  const dxf::DrawingLock& Lock() const { return lock_; }

  // The index of the model space or the active paper space.
  SpaceIndex& Index(drawing::SpaceKind space) {
    return space == drawing::SpaceKind::kModel ? modelIndex_ : paperIndex_;
  }

  // Throws HostError naming `member` and the drawing when kMaxAddedEntities were added already.
  void RequireRoomForEntity(std::string_view member);
  // Adds tags as a new entity of `space`, indexes its box and returns its id.
  drawing::EntityId AddIndexedEntity(drawing::SpaceKind space, std::vector<dxf::NewTag> tags);
  // Rewrites an added entity's tags and moves its index entry to its new box.
  void ReplaceIndexedEntity(drawing::EntityId id, drawing::SpaceKind space,
                            std::vector<dxf::NewTag> tags);

  std::map<drawing::EntityId, AddedMText>& AddedMTexts() { return addedMTexts_; }
  std::map<drawing::EntityId, AddedImage>& AddedImages() { return addedImages_; }
  // The image definitions added, by the identity of their picture file (device and inode), so
  // that the same file reached by another path shares one.
  std::map<std::string, AddedImageDefinition>& AddedImageDefinitions() {
    return addedImageDefinitions_;
  }
  // Entities added since the drawing was opened, in the order they were added.
  const std::vector<drawing::EntityId>& AddedEntities() const { return addedEntities_; }

  // The document's named selection sets, in the order they were added.
  std::vector<std::shared_ptr<SelectionSetData>>& SelectionSets() { return selectionSets_; }

  // The layouts a drawing without layout objects (R12) is plotted through, with the plot
  // settings set on them; kept here only, never saved (engine_settings.h).
  std::vector<drawing::Layout>& StandInLayouts() { return standInLayouts_; }

 private:
  // Live for a closed document or when some mapping was cut short.
  drawing::Drawing& CheckLive(std::string_view member, bool whole);

  std::unique_ptr<drawing::Drawing> drawing_;
  dxf::DrawingLock lock_;
  SpaceIndex modelIndex_;
  SpaceIndex paperIndex_;
  std::map<drawing::EntityId, geometry::Box> addedBoxes_;
  std::map<drawing::EntityId, AddedMText> addedMTexts_;
  std::map<drawing::EntityId, AddedImage> addedImages_;
  std::map<std::string, AddedImageDefinition> addedImageDefinitions_;
  std::vector<drawing::EntityId> addedEntities_;
  std::vector<std::shared_ptr<SelectionSetData>> selectionSets_;
  std::vector<drawing::Layout> standInLayouts_;
};

// Runs `fn`, turning a failure of the drawing tiers into the HostError every host call throws:
// a DxfError keeps its description (it names the file and the place), any other error gets the
// member's name in front.
template <typename Fn>
auto HostCall(std::string_view member, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const host::HostError&) {
    throw;
  } catch (const dxf::DxfError& error) {
    throw host::HostError(error.what());
  } catch (const std::exception& error) {
    throw host::HostError(std::string(member) + ": " + error.what());
  }
}

}  // namespace korvelin::engine
