// An A3 frame (420 x 297) at (1000, 2000) as a FakePlotSource: border, title-bar lines and
// texts (one beyond ASCII, one with a quote and a backslash), a solid hatch with a hole, a circle
// and a block reference holding a text; a line that crosses the window's edge.
#pragma once

#include <string>
#include <vector>

#include "engine/plot/plot_frontend.h"
#include "fake_plot_source.h"

namespace korvelin::engine::plot::testing {

// The window does not start at the origin, so a point at (1010, 2010) lies 10 units in from the
// left and bottom edges.
inline constexpr geometry::Vec2 kFrameLowerLeft{1000, 2000};
inline constexpr geometry::Vec2 kFrameUpperRight{1420, 2297};

// The order matters: FrameSource places the first three in the title bar and the fourth inside the
// block. The static vector is shared by all callers.
inline const std::vector<std::string>& FrameTexts() {
  static const std::vector<std::string> texts = {"DRAWING TITLE", "Maßstab 1:1 — ÄB€",
                                                 "it's C:\\dwg\\a.dwg", "PART-42"};
  return texts;
}

// The closed flag supplies the fourth edge, so the first corner is not repeated.
inline geometry::PolylineShape Rectangle(double x0, double y0, double x1, double y1) {
  geometry::PolylineShape rectangle;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
    geometry::PolylineVertex v;
    v.point = {x, y};
    rectangle.vertices.push_back(v);
  }
  rectangle.closed = true;
  return rectangle;
}

// Lists four corners without repeating the first, and sets no closed flag.
inline geometry::HatchPath SquarePath(double x0, double y0, double size) {
  geometry::HatchPath path;
  for (auto [x, y] :
       {std::pair{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}}) {
    geometry::PolylineVertex v;
    v.point = {x, y};
    path.vertices.push_back(v);
  }
  return path;
}

inline geometry::TextShape Text(const std::string& value, double x, double y, double height) {
  geometry::TextShape text;
  text.text = value;
  text.insert = {x, y, 0};
  text.height = height;
  return text;
}

// Entities hold pointers to shapes stored in the source's own deque. Returning by value keeps them
// valid, since a moved deque keeps its elements in place, but a copy's entities would still point
// into the original. Layer "0" is not registered, so looking it up yields a default PlotLayer.
inline FakePlotSource FrameSource() {
  FakePlotSource source;
  source.layers["BORDER"].colour = 7;
  source.layers["BORDER"].lineweight = 70;
  source.layers["TITLE"].colour = 5;
  source.Add(Rectangle(1010, 2010, 1410, 2287), "BORDER");
  source.Add(Rectangle(1230, 2010, 1410, 2060), "BORDER");
  const auto& texts = FrameTexts();
  source.Add(Text(texts[0], 1240, 2045, 5), "TITLE");
  source.Add(Text(texts[1], 1240, 2030, 3.5), "TITLE");
  source.Add(Text(texts[2], 1240, 2015, 2.5), "TITLE");

  geometry::HatchShape hatch;
  hatch.solid = true;
  // The inner square spans 1030 to 1050 by 2210 to 2230, leaving a band 10 wide around it. Both
  // paths run in the same direction, so the hole depends on nesting or even-odd filling, not on
  // opposite winding.
  hatch.paths = {SquarePath(1020, 2200, 40), SquarePath(1030, 2210, 20)};
  source.Add(hatch, "0", 1);

  geometry::CircleShape circle;
  circle.center = {1100, 2150, 0};
  circle.radius = 20;
  source.Add(circle, "0", 3);

  auto& block = source.blocks["TAG"];
  block.basePoint = {0, 0, 0};
  // The text's colour is by block, leaving it to the reference below, which has colour 6.
  source.Add(block.entities, Text(texts[3], 0, 0, 4), "0", kColourByBlock);
  geometry::InsertShape tag;
  tag.blockName = "TAG";
  tag.insert = {1300, 2150, 0};
  tag.rotation = 90;
  source.Add(tag, "TITLE", 6);

  geometry::LineShape crossing;
  // The window begins at x = 1000, so the half from 900 to 1000 lies outside and clipping should
  // leave 1000 to 1100.
  crossing.start = {900, 2100, 0};
  crossing.end = {1100, 2100, 0};
  source.Add(crossing, "0", 4);
  return source;
}

inline LayoutSettings FrameSettings(std::string config = std::string(kDwfPlotterConfig)) {
  LayoutSettings settings;
  settings.configName = std::move(config);
  // The split hands over the top-left and bottom-right corners.
  settings.windowLowerLeft = {kFrameLowerLeft.x, kFrameUpperRight.y};
  // The two corners are thus (1000, 2297) and (1420, 2000): x rises from first to second while y
  // falls, so their height difference is -297 until the corners are sorted.
  settings.windowUpperRight = {kFrameUpperRight.x, kFrameLowerLeft.y};
  settings.drawingName = "a.dwg";
  return settings;
}

}  // namespace korvelin::engine::plot::testing
