// The sign step of a frame scan: every entry of the sign list, and the entries the client adds
// for this frame through OnBeginSign, resolved against the title bar's sign boxes, drawn, and
// recorded as properties.
//
// The sign list is shared by every frame of a run. The entries added from the client's sign
// string live only for the length of the step: exactly the elements the step appended are taken
// out again (by identity, not by key), whether the step completes or fails, so every frame sees
// the list the client passed. It does not itself record failures; those it does not handle go to
// the frame scan. Single-threaded; events are raised synchronously on the caller's thread.
#pragma once

#include "core/point.h"
#include "picker_state/picker_state.h"
#include "xml/document.h"

namespace korvelin::sign {

// Runs the sign step: raises OnBeginSign (count of the list's own entries, newSignString ""),
// appends one "Sign" entry per group of five items of the sign string the handler left
// ("Key,Value,PropName,PropTitle,PropValue,..."), resolves every entry with ApplySign, raising
// OnSign after each, removes the added entries and raises OnEndSign. When `IsPick` is on, each
// property is appended to the "Props" child of `pick`; otherwise properties are dropped.
//
// Throws, before OnBeginSign, for a missing title bar or sign root; after it, for a sign string
// whose item count is not a multiple of five (SystemError(kSubscriptOutOfRange), no entry
// resolved), a list whose entry index overflows 16 bits, a failing event handler, or a "Pick"
// without "Props" when a property is to be appended. OnEndSign is then not raised.
void SignFrame(picker::PickerState& state, const xml::Element& xmlTitleBarEle,
               const xml::Element& xmlSignEle, const Point& cornerPoint, const xml::Element& pick,
               bool IsPick);

}  // namespace korvelin::sign
