// Title-bar properties: one "Prop" per configured property, holding the window text of the
// property's window measured from the frame's corner point. Single-threaded.
#pragma once

#include <cstdint>
#include <string>

#include "core/point.h"
#include "picker_state/picker_state.h"
#include "xml/document.h"

namespace korvelin::extract {

// The window of a title-bar property: its "Left", "Top", "Right" and "Bottom" measured from the
// frame's corner point, in the drawing's plane.
struct PropertyWindow {
  Point point1;
  Point point2;
};

// The window of the property node at `index` (which names it in descriptions), `buffer` holding
// an attribute while it is read. Throws XmlError for a node without attributes and
// SystemError for a number that is missing, not a number or out of range.
PropertyWindow WindowOfProperty(const xml::Node& property, std::int16_t index,
                                const Point& cornerPoint, std::string& buffer);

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
