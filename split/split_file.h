// Splitting: plotting a window of the drawing to a DWF file and waiting until it exists.
#pragma once

#include <string>
#include <vector>

#include "picker/picker_state.h"
#include "xml/document.h"

namespace korvelin::split {

// The plotter configuration every split plots with.
inline constexpr const char* kPlotConfiguration = "DWF6 ePlot.pc3";
// Milliseconds between a plot call and the test for the file.
inline constexpr int kPollMilliseconds = 200;
// Plot calls before the split gives up on a file that does not appear (5 s of waiting).
inline constexpr int kMaxPlotAttempts = 25;

// Plots the window between the points (elements 0 and 1 of each) to `fileName` and returns its
// "Split" element (not attached). Records every failure and returns nothing, also when the file
// has not appeared after kMaxPlotAttempts plot calls.
xml::Element SplitFile(picker::PickerState& state, const std::vector<double>& SplitPoint1,
                       const std::vector<double>& SplitPoint2, const std::string& fileName);

}  // namespace korvelin::split
