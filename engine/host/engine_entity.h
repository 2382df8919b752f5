// Host entities over the entities of an open drawing: the object name the CAD host reports, the
// text string, the hyperlinks (from PE_URL XDATA), and, for entities added since the drawing was
// opened, their size, rotation and redraw.
//
// MakeEntity hands out the most specific host type: an AcadBlockReference for a block reference,
// an AcadMText for multi-line text, an AcadRasterImage for a raster image, a plain AcadEntity
// otherwise, so that a dynamic_pointer_cast succeeds exactly for those types. Entities read from
// the file are read-only here: Rotate, SetHeight and the image sizes work on entities added
// since the drawing was opened and throw HostError for the others. Single-threaded.
#pragma once

#include <memory>

#include "engine/host/document_state.h"
#include "host/acad_objects.h"

namespace korvelin::engine {

// The host entity for drawing entity `id` of the document.
std::shared_ptr<host::AcadEntity> MakeEntity(std::shared_ptr<DocumentState> document,
                                             drawing::EntityId id);

// Typed shortcuts for the entities AddMText and AddRaster create.
std::shared_ptr<host::AcadMText> MakeMText(std::shared_ptr<DocumentState> document,
                                           drawing::EntityId id);
std::shared_ptr<host::AcadRasterImage> MakeRasterImage(std::shared_ptr<DocumentState> document,
                                                       drawing::EntityId id);

}  // namespace korvelin::engine
