// The sign step of a frame scan: every entry of the sign list, and the entries the client adds
// through OnBeginSign, resolved against the title bar's sign boxes, drawn, and recorded as
// properties.
#pragma once

#include "core/point.h"
#include "picker/picker_state.h"
#include "xml/document.h"

namespace korvelin::sign {

// Runs the sign step. When `IsPick` is on, each entry's property is appended to the "Props" child
// of `pick`. The client's added entries are removed again before it returns, also when it fails.
// Failures it does not handle (no title bar, no sign root, a sign string whose item count is not
// a multiple of five) throw to the frame scan.
void SignFrame(picker::PickerState& state, const xml::Element& xmlTitleBarEle,
               const xml::Element& xmlSignEle, const Point& cornerPoint, const xml::Element& pick,
               bool IsPick);

}  // namespace korvelin::sign
