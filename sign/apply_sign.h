// Resolution of one sign-list entry against the title bar's sign boxes: the entry is drawn into
// the box whose "Key" equals its own, and yields a property when a name for one resolves.
//
// Resolution is tolerant: each step (finding the box, each coordinate of the box points, the
// drawing, the property) is attempted on its own, and a step that meets a missing node or
// attribute or a text that is not a number is skipped without recording anything. It only reads
// the sign list and the sign boxes. Single-threaded, on the thread of the frame scan.
#pragma once

#include <cstdint>

#include "core/point.h"
#include "picker_state/picker_state.h"
#include "xml/document.h"

namespace korvelin::sign {

// Resolves the child node at `index` of the sign root `xmlSignEle` against the "Sign" boxes of
// `xmlSignsCfgEle` (the title bar's "Signs", or nothing) around `cornerPoint`.
//
// Returns a new "Prop" element of the result document, not attached, with "Name", "Title" and
// "Value"; or nothing when no property name resolves (the drawing, if any, stays). Never throws
// a component failure and records none itself; a failure while drawing is recorded by DrawSign.
xml::Element ApplySign(picker::PickerState& state, const xml::Element& xmlSignsCfgEle,
                       const xml::Element& xmlSignEle, std::int16_t index,
                       const Point& cornerPoint);

// ApplySign for an entry node already taken from the sign root, so that a walk over the whole
// list reads each entry once instead of addressing it by position anew.
xml::Element ApplySignEntry(picker::PickerState& state, const xml::Element& xmlSignsCfgEle,
                            const xml::Node& entry, const Point& cornerPoint);

}  // namespace korvelin::sign
