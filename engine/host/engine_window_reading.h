// The model space's windows read off the host's thread (host/window_reading.h): the members a
// window selection would hold, found through the same index and layer test as the selection
// sets, with the object names and text strings the members would report.
//
// Everything it reads is read-only while nothing is added to or changed in the drawing: the
// window index, the layer table and the entities' tags in the file, never what the host's
// thread keeps of the entities it decodes. So a drawing to which nothing was added may be read
// this way while the host's thread goes on reading it (ConcurrentWithHostReading).
#pragma once

#include <memory>

#include "engine/host/document_state.h"
#include "host/window_reading.h"

namespace korvelin::engine {

std::shared_ptr<const host::WindowReading> MakeWindowReading(
    std::shared_ptr<DocumentState> document);

}  // namespace korvelin::engine
