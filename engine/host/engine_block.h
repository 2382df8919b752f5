// The model space and the active paper space as host blocks that receive new entities: AddMText
// (multi-line text attached at its top-left corner) and AddRaster (a raster image with its image
// definition, reactor, dictionaries and classes).
//
// Only drawings of R2000 and later can hold these entities; an R12 drawing, a missing or
// unreadable image file, or an unusable argument is a HostError and adds nothing. A relative
// image name is looked up in the drawing's folder, then in the current directory, and stored in
// the drawing as given. Single-threaded.
#pragma once

#include <memory>

#include "engine/host/document_state.h"
#include "host/acad_objects.h"

namespace korvelin::engine {

std::shared_ptr<host::AcadBlock> MakeSpaceBlock(std::shared_ptr<DocumentState> document,
                                                drawing::SpaceKind space);

}  // namespace korvelin::engine
