// Window text: the strings of the single-line and multi-line texts lying inside a window, read
// through the drawing's shared selection set "Picker" and joined without repeats.
#pragma once

#include <string>

#include "core/point.h"
#include "picker/picker_state.h"

namespace korvelin::extract {

// The name of the selection set every window reading shares.
inline constexpr const char* kWindowSelectionSet = "Picker";

// The window text between the two corners (any order). Records nothing itself: every failure
// (a host call, the 16-bit entity counter, a multi-line text whose only ";" is its last
// character) throws to the caller. EnsureSelectionSet still records its own failure.
std::string GetTextInWindow(picker::PickerState& state, const Point& point1, const Point& point2);

}  // namespace korvelin::extract
