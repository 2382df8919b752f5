// The back-end interface of the plot engine: one page of resolved primitives, written in one file
// format, plus RecordingBackend, which keeps the calls for tests.
//
// The front end (plot_frontend.h) calls BeginPage once, then any number of Polyline,
// FilledPolygon, Text and Image calls, then EndPage. Every coordinate handed over is in paper
// millimetres with the origin at the bottom-left corner of the page and y pointing up; colours
// are final (by-layer, by-block and the white-on-white rule already resolved), lineweights are
// in millimetres (0 = the thinnest line the device draws). A back end does no clipping of its
// own beyond what its format needs, and knows nothing of layers or blocks. A back end object
// plots one page and is used by one thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/geometry/shapes.h"

namespace korvelin::engine::plot {

using geometry::Vec2;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Ring = std::vector<Vec2>;  // a closed ring; the last point is not repeated

struct PageSetup {
  double widthMm = 0.0;
  double heightMm = 0.0;
  // The plot window in drawing units, for back ends that record where the page came from.
  geometry::Box window;
  std::string title;  // the source drawing's file name, may be empty
};

enum class TextAlignment { kLeft, kCenter, kRight };

// One run of text on one baseline.
struct TextRun {
  std::string text;  // UTF-8, no format codes
  // The baseline point the alignment refers to: the start of the run (kLeft), its middle or its
  // end.
  Vec2 position;
  TextAlignment alignment = TextAlignment::kLeft;
  double advance = 0.0;  // run length along the baseline in mm by the engine's width model
  double height = 1.0;   // cap height in mm
  double widthFactor = 1.0;
  double rotation = 0.0;    // degrees, counterclockwise, direction of the baseline
  double oblique = 0.0;     // degrees, slant of upright strokes to the right
  bool backward = false;    // mirrored along the baseline
  bool upsideDown = false;  // mirrored about the baseline
  std::string fontName;
  Rgb colour;

  // The baseline point where the first character starts, from position, alignment and advance.
  Vec2 Start() const;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual void BeginPage(const PageSetup& page) = 0;
  // An open run of at least two points (a closed outline repeats its first point).
  virtual void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) = 0;
  // The area of `rings` under the even-odd rule, without edges.
  virtual void FilledPolygon(const std::vector<Ring>& rings, Rgb colour) = 0;
  virtual void Text(const TextRun& run) = 0;
  // A raster picture whose pixel rows run from corners[0] (bottom-left) to corners[1]
  // (bottom-right); corners[2] is top-right and corners[3] top-left. `path` is the image file.
  virtual void Image(const std::array<Vec2, 4>& corners, const std::string& path) = 0;
  // Finishes the page; a back end writing a file writes it here and throws PlotError when it
  // cannot.
  virtual void EndPage() = 0;
};

// Keeps every call as a value, in order; for tests of the front end.
class RecordingBackend : public Backend {
 public:
  struct PolylineCall {
    std::vector<Vec2> points;
    Rgb colour;
    double lineweightMm = 0.0;
  };
  struct FilledPolygonCall {
    std::vector<Ring> rings;
    Rgb colour;
  };
  struct ImageCall {
    std::array<Vec2, 4> corners;
    std::string path;
  };

  void BeginPage(const PageSetup& page) override;
  void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) override;
  void FilledPolygon(const std::vector<Ring>& rings, Rgb colour) override;
  void Text(const TextRun& run) override;
  void Image(const std::array<Vec2, 4>& corners, const std::string& path) override;
  void EndPage() override;

  int pagesBegun = 0;
  int pagesEnded = 0;
  PageSetup page;
  std::vector<PolylineCall> polylines;
  std::vector<FilledPolygonCall> polygons;
  std::vector<TextRun> texts;
  std::vector<ImageCall> images;
};

}  // namespace korvelin::engine::plot
