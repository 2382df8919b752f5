// The named selection sets of an open drawing, as the CAD host has them.
//
// Sets live with the open document (they are not saved with the drawing) and are found by their
// exact, case-sensitive name. Select mode 5 takes every entity of the model space and of all
// paper spaces that passes the filter; mode 0 takes the entities of the active space that lie
// entirely inside a window, through the space's R-tree, leaving out entities on frozen or off
// layers. Members are listed in drawing order. Single-threaded, but for WindowEntities.
#pragma once

#include <memory>
#include <vector>

#include "core/point.h"

#include "engine/host/document_state.h"
#include "host/acad_objects.h"

namespace korvelin::engine {

// The SelectionSets collection of the document.
std::shared_ptr<host::AcadSelectionSets> MakeSelectionSets(std::shared_ptr<DocumentState> document);

// The members a window selection (mode 0, no filter) of `space` from p1 to p2 gives a cleared
// set, in member order, in `ids` (replaced). Throws HostError for a corner that is no number.
// Reads only, and reads entities' layers from the file's tags, so it may run on several threads
// at once, beside the host's thread reading the drawing, while nothing changes the drawing.
void WindowEntities(DocumentState& document, const drawing::Drawing& drawing,
                    drawing::SpaceKind space, const Point& p1, const Point& p2,
                    std::vector<drawing::EntityId>& ids);

}  // namespace korvelin::engine
