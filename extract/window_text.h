// Window text: the strings of the single-line and multi-line texts lying inside a window, read
// through the drawing's shared selection set "Picker" and joined without repeats. Each reading
// lets the thread's waiting messages run twice (after the selection and before it returns), so a
// client can be re-entered during a run. Single-threaded.
#pragma once

#include <string>

#include "core/point.h"
#include "picker_state/picker_state.h"

namespace korvelin::extract {

// The name of the selection set every window reading shares.
inline constexpr const char* kWindowSelectionSet = "Picker";

// The window text between the two corners (any order). Records nothing itself: every failure
// (a host call, the 16-bit entity counter, a multi-line text whose only ";" is its last
// character, a selection set that could not be obtained) throws to the caller. EnsureSelectionSet
// still records its own failure. Texts are UTF-8; "last character" means the last code point.
std::string GetTextInWindow(picker::PickerState& state, const Point& point1, const Point& point2);

}  // namespace korvelin::extract
