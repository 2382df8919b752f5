// A strict reader of the plain-text W2D streams this plot engine writes, and of the DWF 6
// package around them.
//
// ReadW2d parses a whole stream: the header, every opcode the W2D writer emits (units, layers,
// polylines, lines, circles, ellipses and their arcs, fill and visibility switches, colour, line
// weight, contours, viewports, fonts, texts, PNG and JPEG images) and the end mark, keeping the
// state as a reader does and collecting the primitives. It
// fails on anything else, where real readers would skip or stop silently, so tests and the CLI
// catch a malformed stream. ReadDwfPackage checks the container (header, ZIP records, offsets
// from the start of the file, CRCs) and returns its entries. Neither is a viewer. Pure functions
// of their input: any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/plot/backend.h"

namespace korvelin::engine::plot {

struct W2dPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const W2dPoint&, const W2dPoint&) = default;
};

struct W2dFont {
  std::string name;
  std::int64_t height = 0;
  std::int64_t rotation = 0;       // 1/65536 of a turn
  std::int64_t widthScale = 1024;  // 1/1024
  std::int64_t oblique = 0;        // 1/65536 of a turn
};

struct W2dPolyline {
  std::vector<W2dPoint> points;
  Rgb colour;
  std::int64_t lineWeight = 0;
  bool filled = false;  // drawn with fill on: a polygon without edge
  int layer = 0;        // 0 before any (Layer)
  bool visible = true;  // drawn with visibility on
};

struct W2dContour {
  std::vector<std::vector<W2dPoint>> rings;
  Rgb colour;
  bool filled = false;
  int layer = 0;
  bool visible = true;
};

struct W2dText {
  W2dPoint position;
  std::string text;  // UTF-8
  W2dFont font;
  Rgb colour;
  int layer = 0;
  bool visible = true;  // false: written with visibility off, found and selected but not drawn
};

// A circle (R, (Circle ...)) or an ellipse (E, (Ellipse ...)), whole or an arc.
struct W2dCurve {
  W2dPoint center;
  std::int64_t major = 0;  // radius along the tilt direction (a circle's radius)
  std::int64_t minor = 0;
  std::int64_t start = 0;  // 1/65536 of a turn; start == end: the whole curve
  std::int64_t end = 0;
  std::int64_t tilt = 0;
  Rgb colour;
  std::int64_t lineWeight = 0;
  bool filled = false;
  int layer = 0;
  bool visible = true;
};

struct W2dImage {
  std::string format;  // "PNG" or "JPEG"
  std::int64_t id = 0;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  W2dPoint lowerLeft;
  W2dPoint upperRight;
  std::string data;  // the encoded file's bytes
  int layer = 0;
  bool visible = true;
};

// The units opcode: its label and its 4 x 4 matrix, row by row.
struct W2dUnits {
  std::string label;
  std::vector<double> matrix;
};

struct W2dPage {
  std::vector<W2dPolyline> polylines;  // lines and polylines, in stream order
  std::vector<W2dContour> contours;
  std::vector<W2dText> texts;
  std::vector<W2dCurve> curves;
  std::vector<W2dImage> images;
  std::vector<std::string> viewports;
  std::map<int, std::string> layers;  // number -> name, as the stream names them
  std::vector<W2dUnits> units;
  // Geometry drawn before any colour opcode (a reader would draw it white).
  int geometryBeforeColour = 0;
};

// Parses `stream`. Throws PlotError naming the byte offset and what was expected there.
W2dPage ReadW2d(std::string_view stream);

struct DwfPackage {
  std::map<std::string, std::string> entries;  // name -> uncompressed bytes
  std::vector<std::string> order;              // entry names in central-directory order
  std::uint32_t firstLocalHeader = 0;          // offset of the first local header in the file
};

// Checks and unpacks a DWF 6 file: "(DWF V06.00)", then a ZIP archive whose offsets count from
// the start of the file. Throws PlotError naming the offset at fault.
DwfPackage ReadDwfPackage(std::string_view file);

}  // namespace korvelin::engine::plot
