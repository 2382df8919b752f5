// The opcode text of a W2D graphics stream (the page graphics of a DWF 6 ePlot package).
//
// W2dWriter takes paper millimetres, maps them to logical units (kW2dUnitsPerMm per mm, rounded
// once to the nearest integer, halves to even) and writes the plain-text opcodes: header, colour,
// line weight, fill on/off, polylines, contours, font and text, a page viewport and the end
// mark. State opcodes are written only when the state changes, and always before the first
// geometry that needs them (a reader's default colour is white). It is not a general W2D
// toolkit: binary opcodes, images and the less common opcodes are not written. One thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/plot/backend.h"

namespace korvelin::engine::plot {

// Logical units per paper millimetre (a micrometre grid).
inline constexpr double kW2dUnitsPerMm = 1000.0;
// The largest logical coordinate a W2D stream may hold.
inline constexpr std::int64_t kW2dMaxCoordinate = 2147483647;

class W2dWriter {
 public:
  // Starts the stream for a page of the given size. Throws PlotError when the page does not fit
  // the logical coordinate range or is not finite.
  W2dWriter(double pageWidthMm, double pageHeightMm);

  void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm);
  void FilledPolygon(const std::vector<Ring>& rings, Rgb colour);
  // Writes the font state and the text at the run's start point. A run whose start lies outside
  // the page is left out (logical coordinates cannot be negative) and returns false. A run
  // mirrored both ways is written turned half a turn; one mirror alone is dropped.
  bool Text(const TextRun& run);

  // Ends the stream and returns its text; the writer is then spent.
  std::string Finish();

  // The string operand of a W2D text: '...' with \' and \\ escaped for printable ASCII, else
  // "...." with four hex digits per UTF-16 unit. Malformed UTF-8 bytes become U+FFFD.
  static std::string QuoteString(std::string_view utf8);

 private:
  std::int64_t Units(double mm) const;  // mm on the page -> clamped logical units
  void Point(const Vec2& p);
  void SetColour(Rgb colour);
  void SetLineWeight(std::int64_t units);
  void SetFill(bool on);

  double widthMm_;
  double heightMm_;
  std::string out_;
  bool colourSet_ = false;
  Rgb colour_;
  std::int64_t lineWeight_ = 0;
  bool fill_ = false;
  std::string font_;  // the last (Font ...) opcode written
};

}  // namespace korvelin::engine::plot
