// The drawing settings a split changes, as host objects: the active layout's plot window,
// plotter configuration and plot type (kept in the layout's plot settings, so they are saved
// with the drawing), the lineweight display ($LWDISPLAY), each layer's lineweight (370), and
// plotting the active layout to a file.
//
// The active layout is the model layout while $TILEMODE is 1, else the layout on *Paper_Space;
// an AcadLayout object names the layout it was fetched for. A drawing without layout objects
// (R12) gets stand-in layouts, "Model" and "Layout1" (its paper space), with default plot
// settings: the settings set on them last for the session and are never saved, since R12 has no
// objects to hold them. Neither are $LWDISPLAY and layer lineweights, which R12 does not have:
// setting them on an R12 drawing changes nothing. Single-threaded.
#pragma once

#include <memory>

#include "engine/host/document_state.h"
#include "host/acad_objects.h"

namespace korvelin::engine {

// Throws HostError when the drawing has no layout for its active space.
std::shared_ptr<host::AcadLayout> MakeActiveLayout(std::shared_ptr<DocumentState> document);
std::shared_ptr<host::AcadPlot> MakePlot(std::shared_ptr<DocumentState> document);
std::shared_ptr<host::AcadDatabasePreferences> MakePreferences(
    std::shared_ptr<DocumentState> document);
std::shared_ptr<host::AcadLayers> MakeLayers(std::shared_ptr<DocumentState> document);

}  // namespace korvelin::engine
