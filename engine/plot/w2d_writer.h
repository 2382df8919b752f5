// The opcode text of a W2D graphics stream (the page graphics of a DWF 6 ePlot package).
//
// W2dWriter takes paper millimetres, maps them to logical units (kW2dUnitsPerMm per mm, rounded
// once to the nearest integer, halves to even) and writes the plain-text opcodes: header, units,
// layer, colour, line weight, fill on/off, polylines, circles, ellipses and their arcs, dots
// (filled circles), contours, font and text (visibility off around an unpainted one), PNG and
// JPEG images (their bytes in hex), a page viewport and the end mark. State opcodes are written
// only when the state changes, and always before the first geometry that needs them (a reader's
// default colour is white). The text goes to a sink in pieces as it grows when one is given, else
// it is kept for Finish. It is not a general W2D toolkit: binary opcodes and the less common
// opcodes are not written. One thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/plot/backend.h"
#include "engine/plot/page_raster.h"

namespace korvelin::engine::plot {

// Logical units per paper millimetre (a micrometre grid).
inline constexpr double kW2dUnitsPerMm = 1000.0;
// The largest logical coordinate a W2D stream may hold.
inline constexpr std::int64_t kW2dMaxCoordinate = 2147483647;

class W2dWriter {
 public:
  // Starts the stream for a page of the given size. Throws PlotError when the page does not fit
  // the logical coordinate range or is not finite.
  // With `sink`, the stream's text is handed to it in pieces as it grows.
  W2dWriter(double pageWidthMm, double pageHeightMm,
            std::function<void(std::string_view)> sink = {});

  // States how logical units map to millimetres of the drawing: the page's origin is drawing
  // point (originX, originY), one drawing unit is one paper millimetre and `millimetresPerUnit`
  // real millimetres.
  void Units(double originX, double originY, double millimetresPerUnit);
  // Puts the following primitives on layer `name` (numbered in order of first use).
  void Layer(const std::string& name);
  void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm);
  // A circle, ellipse or arc of either; one whose angles or radii round away is written as a
  // polyline.
  void Curve(const EllipticArc& arc, Rgb colour, double lineweightMm);
  // A filled circle of at least kDotDiameterMm across.
  void Dot(const Vec2& at, Rgb colour, double lineweightMm);
  // A picture by its two corners.
  void Image(const PageRaster& raster);
  void FilledPolygon(const std::vector<Ring>& rings, Rgb colour);
  // Writes the font state and the text at the run's start point. A run whose start lies outside
  // the page is left out (logical coordinates cannot be negative) and returns false. A run
  // mirrored both ways is written turned half a turn; one mirror alone is written unmirrored. An
  // unpainted run is written with visibility off around it: a reader keeps the text for search
  // and selection but renders nothing.
  bool Text(const TextRun& run);

  // Ends the stream and returns its text (what the sink has not had); the writer is then spent.
  std::string Finish();
  // Bytes of stream text made so far.
  std::uint64_t Size() const { return handedOut_ + out_.size(); }

  // The string operand of a W2D text: '...' with \' and \\ escaped for printable ASCII, else
  // "...." with four hex digits per UTF-16 unit. Malformed UTF-8 bytes become U+FFFD.
  static std::string QuoteString(std::string_view utf8);

 private:
  std::int64_t Units(double mm) const;  // mm on the page -> clamped logical units
  void Point(const Vec2& p);
  void SetColour(Rgb colour);
  void SetLineWeight(std::int64_t units);
  void SetFill(bool on);
  void Handout();  // hands the text to the sink when it has grown

  double widthMm_;
  double heightMm_;
  std::string out_;
  bool colourSet_ = false;
  Rgb colour_;
  std::int64_t lineWeight_ = 0;
  bool fill_ = false;
  std::string font_;  // the last (Font ...) opcode written
  std::function<void(std::string_view)> sink_;
  std::uint64_t handedOut_ = 0;
  std::map<std::string, int> layers_;  // name in lower case -> number
  int layer_ = 0;                      // the current layer, 0 before the first
  int images_ = 0;
};

// The diameter of a point entity's dot when its lineweight is thinner.
inline constexpr double kDotDiameterMm = 0.2;

}  // namespace korvelin::engine::plot
