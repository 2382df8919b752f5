// Window text: the strings of the single-line and multi-line texts lying inside a window, read
// through the drawing's shared selection set "Picker" and joined without repeats. Each reading
// lets the thread's waiting messages run twice (after the selection and before it returns), so a
// client can be re-entered during a run. Single-threaded, except ReadTextInWindow, which reads
// through a host's reading for other threads and is joined the same way.
#pragma once

#include <string>
#include <vector>

#include "core/point.h"
#include "host/window_reading.h"
#include "picker_state/picker_state.h"

namespace korvelin::extract {

// The name of the selection set every window reading shares.
inline constexpr const char* kWindowSelectionSet = "Picker";

// The window text between the two corners (any order). Records nothing itself: every failure
// (a host call, the 16-bit entity counter, a multi-line text whose only ";" is its last
// character, a selection set that could not be obtained) throws to the caller. EnsureSelectionSet
// still records its own failure. Texts are UTF-8; "last character" means the last code point.
// A window read ahead comes from the state's window texts (PickerState::windowTexts) when they
// have it, without a host call.
std::string GetTextInWindow(picker::PickerState& state, const Point& point1, const Point& point2);

// The same text from a reading that may run on any thread (host/window_reading.h), with
// `members` as room for the window's members. Fails as GetTextInWindow would, except that no
// selection set is involved; lets no messages run.
std::string ReadTextInWindow(const host::WindowReading& reading, const Point& point1,
                             const Point& point2, std::vector<host::WindowMember>& members);

}  // namespace korvelin::extract
