// Title-bar properties: one "Prop" per configured property, holding the window text of the
// property's window measured from the frame's corner point. Single-threaded.
#pragma once

#include <cstdint>

#include "core/point.h"
#include "picker_state/picker_state.h"
#include "xml/document.h"

namespace korvelin::extract {

// The "Prop" element (not attached) for the child node at `index` of the title bar's "Props"
// configuration element. Records every failure; returns nothing when it failed before creating
// the element, else the element as far as it was filled.
xml::Element PickProp(picker::PickerState& state, const xml::Element& xmlPropsEle,
                      std::int16_t index, const Point& cornerPoint);

// The title-bar step of a frame scan: builds "Props", raises OnBeginPick, OnPick per property and
// OnEndPick, appends "Props" to `pick` and returns it. Any failure it does not handle (a missing
// title bar or "Props", an append of nothing, an overflowing index) throws to the frame scan.
xml::Element PickTitleBar(picker::PickerState& state, const xml::Element& xmlTitleBarEle,
                          const Point& cornerPoint, xml::Element& pick);

}  // namespace korvelin::extract
