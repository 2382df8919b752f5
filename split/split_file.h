// Splitting: plotting a window of the open drawing to a DWF file with the fixed plotter
// configuration, and waiting until the file exists.
//
// This is the plot step alone. It does not name the file (the frame scan builds the name from the
// drawing's path and GetTimeStamp) and it restores none of the plot settings it changes: the
// active layout keeps the window, the configuration and the plot type, and the lineweight
// preference and every layer's lineweight stay at 0.
//
// Single-threaded: it runs on the caller's thread and lets that thread process its pending
// messages once per wait, through platform::Current().
#pragma once

#include <string>
#include <vector>

#include "picker_state/picker_state.h"
#include "xml/document.h"

namespace korvelin::split {

// The plotter configuration every split plots with.
inline constexpr const char* kPlotConfiguration = "DWF6 ePlot.pc3";
// Milliseconds between a plot call and the test for the file.
inline constexpr int kPollMilliseconds = 200;
// Plot calls before the split gives up on a file that does not appear: 25 x 200 ms = 5 s of
// waiting. The embedded host writes the file before the plot call returns, so one call is the
// normal case; a file still missing after 5 s means the plot cannot succeed at all.
inline constexpr int kMaxPlotAttempts = 25;

// Plots the window between the points to `fileName` on the drawing open in `state` and returns a
// new "Split" element of the result document (not attached) whose "FileName" is `fileName`.
//
// Only elements 0 and 1 (x and y) of each point are read. LowerLeft is
// (P1.x, (P1.y - P2.y) + P2.y) and UpperRight ((P2.x - P1.x) + P1.x, P2.y): the points in order,
// never reordered. The host calls, in order: SetWindowToPlot, RefreshPlotDeviceInfo, ConfigName,
// PlotType, the lineweight preference, every layer's lineweight (count read once), then
// PlotToFile, a message pass, a 200 ms sleep and the file test until the file exists, then
// RefreshPlotDeviceInfo again. The active layout is fetched afresh for each layout call.
//
// On failure it records the failure in `state` and returns nothing: a point without elements 0
// and 1 (a subscript failure, before the drawing is touched), no open drawing, a failing host
// call (the settings already changed stay changed), no result document, or a file still missing
// after kMaxPlotAttempts plot calls (the description names the file).
xml::Element SplitFile(picker::PickerState& state, const std::vector<double>& SplitPoint1,
                       const std::vector<double>& SplitPoint2, const std::string& fileName);

}  // namespace korvelin::split
