// Host entities over the entities of an open drawing: the object name the CAD host reports, the
// text string, the hyperlinks (from PE_URL XDATA), and, for entities added since the drawing was
// opened, their size, rotation and redraw.
//
// A selection set's members are handed out as the most specific host type: an
// AcadBlockReference for a block reference, an AcadMText for multi-line text, an AcadRasterImage
// for a raster image, a plain AcadEntity otherwise, so that a dynamic_pointer_cast succeeds
// exactly for those types. Entities read from the file are read-only here: Rotate, SetHeight and
// the image sizes work on entities added since the drawing was opened and throw HostError for the
// others. Single-threaded.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/host/document_state.h"
#include "host/acad_objects.h"

namespace korvelin::engine {

class EngineEntity;

// The host entities a selection set hands out for its members, by position: made once per
// member and handed out again until the members change. Then each object that nobody else holds
// is kept, and pointed at a later member of the same host type instead of a new one being made,
// so that a set read window after window makes no new objects once it has enough.
class MemberEntities {
 public:
  MemberEntities();
  ~MemberEntities();
  MemberEntities(const MemberEntities&) = delete;
  MemberEntities& operator=(const MemberEntities&) = delete;

  // The host entity of member `index` (entity `id`) of a set of `count` members. Throws
  // HostError when the drawing is closed or its entity cannot be read.
  std::shared_ptr<host::AcadEntity> At(const std::shared_ptr<DocumentState>& document,
                                       std::size_t index, std::size_t count, drawing::EntityId id);
  // The members changed: nothing handed out so far is handed out again for its position.
  void MembersChanged();

 private:
  struct Object;
  std::vector<Object> byPosition_;
  std::vector<Object> spares_;
};

// Typed shortcuts for the entities AddMText and AddRaster create.
std::shared_ptr<host::AcadMText> MakeMText(std::shared_ptr<DocumentState> document,
                                           drawing::EntityId id);
std::shared_ptr<host::AcadRasterImage> MakeRasterImage(std::shared_ptr<DocumentState> document,
                                                       drawing::EntityId id);

}  // namespace korvelin::engine
