// The pictures of `korvelin check`: one frame of the drawing, plotted by the plot engine, with
// the inspection drawn over it. Each title-bar window (blue), parts-list cell (teal) and sign box
// (magenta) is outlined and labelled with its name and the value it picks, a failing one in red;
// the texts a window takes are shaded green underneath, the texts it cuts through red and
// outlined.
//
// The overlay goes through the plot engine's back-end interface over its SVG back end, so the
// picture is an ordinary plot of the frame's window, 1:1 in millimetres. The PNG is rendered from
// the SVG by librsvg, loaded when the first PNG is made. Not a report: the values shown are the
// inspection's. Single-threaded.
#pragma once

#include <filesystem>
#include <string>

#include "cli/check_inspection.h"

namespace korvelin::cli {

// The longer side of a PNG picture, in pixels.
inline constexpr int kPictureLongSidePixels = 2400;

// Writes the picture of `frame` to `svg` and renders it to `png`. Throws std::runtime_error
// naming the file when either cannot be written; the SVG stays when only the PNG fails.
void WriteFramePicture(const Inspection& inspection, const CheckedFrame& frame,
                       const std::filesystem::path& svg, const std::filesystem::path& png);

// Renders an SVG file to a PNG whose longer side is `longSidePixels`, on white. Throws
// std::runtime_error naming the file when it cannot.
void RenderPng(const std::filesystem::path& svg, const std::filesystem::path& png,
               int longSidePixels);

}  // namespace korvelin::cli
