// The named selection sets of an open drawing, as the CAD host has them.
//
// Sets live with the open document (they are not saved with the drawing) and are found by their
// exact, case-sensitive name. Select mode 5 takes every entity of the model space and of all
// paper spaces that passes the filter; mode 0 takes the entities of the active space that lie
// entirely inside a window, through the space's R-tree, leaving out entities on frozen or off
// layers. Members are listed in drawing order. Single-threaded.
#pragma once

#include <memory>

#include "engine/host/document_state.h"
#include "host/acad_objects.h"

namespace korvelin::engine {

// The SelectionSets collection of the document.
std::shared_ptr<host::AcadSelectionSets> MakeSelectionSets(std::shared_ptr<DocumentState> document);

}  // namespace korvelin::engine
