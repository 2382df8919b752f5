// The named selection sets of the open drawing, found by exact name and reused.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/point.h"
#include "picker_state/picker_state.h"

namespace korvelin::picker {

// The drawing's set of that exact (case-sensitive) name, added when there is none. Records a
// failure and returns nothing when any host call fails.
std::shared_ptr<host::AcadSelectionSet> EnsureSelectionSet(PickerState& state,
                                                           const std::string& name);

// The drawing's set of that name. Handles no failure: a missing set throws to the caller.
std::shared_ptr<host::AcadSelectionSet> GetSelectionSet(PickerState& state,
                                                        const std::string& name);

// Fills the named set with every entity of the drawing on the layer. Records a failure and
// returns the set as far as it was obtained.
std::shared_ptr<host::AcadSelectionSet> SelectByLayer(PickerState& state,
                                                      const std::string& setName,
                                                      const std::optional<Point>& point1,
                                                      const std::optional<Point>& point2,
                                                      const std::string& layerName);

}  // namespace korvelin::picker
