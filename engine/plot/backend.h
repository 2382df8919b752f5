// The back-end interface of the plot engine: one page of resolved primitives, written in one file
// format, plus RecordingBackend, which keeps the calls for tests.
//
// The front end (plot_frontend.h) calls BeginPage once, then any number of Layer, Polyline,
// Curve, Dot, FilledPolygon, Text and Image calls, then EndPage. Every coordinate handed over is
// in paper millimetres with the origin at the bottom-left corner of the page and y pointing up;
// colours are final (by-layer, by-block and the white-on-white rule already resolved),
// lineweights are in millimetres (0 = the thinnest line the device draws). Layer names the
// drawing layer the following primitives resolve to, for formats that group by layer; a back
// end knows nothing else of layers or blocks. Curves and dots have default forms made of
// polylines for back ends without curves of their own. A back end does no clipping of its own
// beyond what its format needs. A back end object plots one page and is used by one thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/geometry/shapes.h"
#include "engine/geometry/text_metrics.h"

namespace korvelin::engine::plot {

using geometry::Vec2;

// Chordal tolerance of curves a back end flattens itself, in paper millimetres: well below a
// 600 dpi printer's dot of 0.042 mm.
inline constexpr double kCurveTolerance = 0.01;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Ring = std::vector<Vec2>;  // a closed ring; the last point is not repeated

// Cap height of a typical sans-serif face per unit of its em height: the ratio of a text whose
// face has no em of its own or is not known. A text of cap height h is written at an em height
// of h / its face's ratio wherever a format (SVG's font-size, a W2D font's height) takes the em
// height, so that its capitals stand at h.
inline constexpr double kCapHeightRatio = 0.716;

// An elliptic arc on the page: center + majorRadius·cos(t)·x' + minorRadius·sin(t)·y' for t from
// startDegrees over sweepDegrees counterclockwise, x' being the direction tiltDegrees and y' a
// quarter turn counterclockwise from it. A sweep of 360 is the whole ellipse; a circle has equal
// radii (t is then the angle).
struct EllipticArc {
  Vec2 center;
  double majorRadius = 0.0;
  double minorRadius = 0.0;
  double tiltDegrees = 0.0;
  double startDegrees = 0.0;
  double sweepDegrees = 360.0;

  bool Full() const { return sweepDegrees >= 360.0; }
  // The point at parameter t (degrees).
  Vec2 At(double tDegrees) const;
};

// The arc as a polyline within `tolerance` (mm), from its start to its end.
std::vector<Vec2> FlattenArc(const EllipticArc& arc, double tolerance = kCurveTolerance);

// A property of a plotted page, for formats that carry metadata: a name, its value and the
// category it is listed under.
struct PageProperty {
  std::string name;
  std::string value;
  std::string category;
  friend bool operator==(const PageProperty&, const PageProperty&) = default;
};

// The names and category of the properties every plot file carries.
inline constexpr const char* kPropertySourceDrawing = "Source drawing";
inline constexpr const char* kPropertyFrame = "Frame";
inline constexpr const char* kPropertyLayout = "Layout";
inline constexpr const char* kPropertyPlotTime = "Plot time";
inline constexpr const char* kPropertyPlottingProgram = "Plotting program";
inline constexpr const char* kPlotCategory = "Plot";
// The category of a frame's title-bar properties, added after a run that picked.
inline constexpr const char* kTitleBarCategory = "Title bar";

struct PageSetup {
  double widthMm = 0.0;
  double heightMm = 0.0;
  // The plot window in drawing units, for back ends that record where the page came from.
  geometry::Box window;
  std::string title;       // the page's title: the frame or layout plotted, may be empty
  std::string sourceName;  // the source drawing's file name, may be empty
  std::string layoutName;  // the layout plotted, may be empty
  // Millimetres of the real world per drawing unit ($INSUNITS), for formats that let a viewer
  // measure in the drawing's units.
  double millimetresPerUnit = 1.0;
  std::vector<PageProperty> properties;  // in the order given
};

// Where a run stands against its anchor: the geometry tier's alignment, which the layout of texts
// gives each run.
using geometry::TextAlignment;

// One run of text on one baseline.
struct TextRun {
  std::string text;  // UTF-8, no format codes
  // The baseline point the alignment refers to: the start of the run (kLeft), its middle or its
  // end.
  Vec2 position;
  TextAlignment alignment = TextAlignment::kLeft;
  double advance = 0.0;  // run length along the baseline in mm, measured with its face
  double height = 1.0;   // cap height in mm
  double widthFactor = 1.0;
  double rotation = 0.0;    // degrees, counterclockwise, direction of the baseline
  double oblique = 0.0;     // degrees, slant of upright strokes to the right
  bool backward = false;    // mirrored along the baseline
  bool upsideDown = false;  // mirrored about the baseline
  std::string fontName;     // the face the run was measured with ("Liberation Sans", "isocp.shx")
  // The cap height per em of that face, or kCapHeightRatio when it has none.
  double capHeightPerEm = kCapHeightRatio;
  Rgb colour;
  // False for the run of a text drawn as its glyphs' strokes: the run is written so that a viewer
  // finds and selects its string but does not paint it, the strokes showing the text.
  bool painted = true;

  // The em height a format that sizes text by the em writes, so that capitals stand at height.
  double EmHeight() const { return height / capHeightPerEm; }

  // The baseline point where the first character starts, from position, alignment and advance.
  Vec2 Start() const;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual void BeginPage(const PageSetup& page) = 0;
  // The drawing layer of the primitives that follow (until the next call); none before the first.
  virtual void Layer(const std::string& /*name*/) {}
  // An open run of at least two points (a closed outline repeats its first point).
  virtual void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) = 0;
  // An elliptic arc lying wholly on the page. By default drawn as a polyline within
  // kCurveTolerance.
  virtual void Curve(const EllipticArc& arc, Rgb colour, double lineweightMm);
  // A point entity: a dot at least the thinnest visible line across. By default a zero-length
  // stroke.
  virtual void Dot(const Vec2& at, Rgb colour, double lineweightMm);
  // The area of `rings` under the even-odd rule, without edges.
  virtual void FilledPolygon(const std::vector<Ring>& rings, Rgb colour) = 0;
  virtual void Text(const TextRun& run) = 0;
  // A raster picture whose pixel rows run from corners[0] (bottom-left) to corners[1]
  // (bottom-right); corners[2] is top-right and corners[3] top-left. `path` is the image file.
  virtual void Image(const std::array<Vec2, 4>& corners, const std::string& path) = 0;
  // The primitives up to EndViewport show model space through viewport `number` of the layout,
  // whose part of the page has the corners given (bottom-left, bottom-right, top-right,
  // top-left); they are already clipped to it. For formats that group what a viewport shows.
  virtual void BeginViewport(std::size_t /*number*/, const std::array<Vec2, 4>& /*corners*/) {}
  virtual void EndViewport() {}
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
  struct CurveCall {
    EllipticArc arc;
    Rgb colour;
    double lineweightMm = 0.0;
  };
  struct DotCall {
    Vec2 at;
    Rgb colour;
  };

  void BeginPage(const PageSetup& page) override;
  void Layer(const std::string& name) override;
  void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) override;
  void Curve(const EllipticArc& arc, Rgb colour, double lineweightMm) override;
  void Dot(const Vec2& at, Rgb colour, double lineweightMm) override;
  void FilledPolygon(const std::vector<Ring>& rings, Rgb colour) override;
  void Text(const TextRun& run) override;
  void Image(const std::array<Vec2, 4>& corners, const std::string& path) override;
  void BeginViewport(std::size_t number, const std::array<Vec2, 4>& corners) override;
  void EndViewport() override;
  void EndPage() override;

  int pagesBegun = 0;
  // Per viewport begun, its corners; per primitive, the viewport it lies in (-1 for none).
  std::vector<std::array<Vec2, 4>> viewports;
  std::vector<int> viewportOf;
  int currentViewport = -1;
  std::string layer;                // the layer last set
  std::vector<std::string> layers;  // the layer of each primitive, in call order
  std::vector<CurveCall> curves;
  std::vector<DotCall> dots;
  int pagesEnded = 0;
  PageSetup page;
  std::vector<PolylineCall> polylines;
  std::vector<FilledPolygonCall> polygons;
  std::vector<TextRun> texts;
  std::vector<ImageCall> images;
};

}  // namespace korvelin::engine::plot
