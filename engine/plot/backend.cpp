/*
 * Turns plot geometry into simpler primitives and keeps a record of drawing calls. The base curve
 * and dot operations both reduce to a polyline, the curve by way of a flattening step that samples
 * the ellipse. The recording backend stores curves and dots as they arrive instead. Its drawing
 * calls share the current layer and viewport, so these must be set before the calls they apply to.
 */
#include "engine/plot/backend.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvelin::engine::plot {

// The angle is the ellipse's parameter, not the direction from the centre: with radii 2 and 1, 45
// degrees gives (1.41, 0.71) before tilting, which lies at about 27 degrees.
Vec2 EllipticArc::At(double tDegrees) const {
  const double t = tDegrees * (std::numbers::pi / 180.0);
  const double tilt = tiltDegrees * (std::numbers::pi / 180.0);
  const double x = majorRadius * std::cos(t);
  const double y = minorRadius * std::sin(t);
  return {center.x + x * std::cos(tilt) - y * std::sin(tilt),
          center.y + x * std::sin(tilt) + y * std::cos(tilt)};
}

std::vector<Vec2> FlattenArc(const EllipticArc& arc, double tolerance) {
  // A parameter step dt leaves a chord error below r·dt²/8.
  const double sweepDegrees = std::clamp(arc.sweepDegrees, 0.0, 360.0);
  const double sweep = sweepDegrees * (std::numbers::pi / 180.0);
  const double radius = std::max(arc.majorRadius, 0.0);
  // Radius 100, tolerance 0.01 and a full turn give 6.283 / 0.0283, rounded up to 223 steps and
  // 224 points.
  double steps = radius > 0.0 && tolerance > 0.0
                     ? std::ceil(sweep / std::sqrt(8.0 * tolerance / radius))
                     : 1.0;
  // Even a zero sweep yields five points; at the upper cap the chord error may exceed the
  // tolerance.
  steps = std::clamp(steps, 4.0, 4096.0);
  const int n = static_cast<int>(steps);
  std::vector<Vec2> points;
  points.reserve(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k <= n; ++k) points.push_back(arc.At(arc.startDegrees + sweepDegrees * k / n));
  return points;
}

void Backend::Curve(const EllipticArc& arc, Rgb colour, double lineweightMm) {
  Polyline(FlattenArc(arc), colour, lineweightMm);
}

void Backend::Dot(const Vec2& at, Rgb colour, double lineweightMm) {
  // Two equal points make a zero-length segment.
  const Vec2 points[2] = {at, at};
  Polyline(points, colour, lineweightMm);
}

Vec2 TextRun::Start() const {
  double along = 0.0;
  if (alignment == TextAlignment::kCenter) along = 0.5 * advance;
  if (alignment == TextAlignment::kRight) along = advance;
  // With advance 10, centred at x = 50 unrotated, the start is 45, or 55 when backward.
  if (backward) along = -along;  // a backward run extends the other way from its start
  const double radians = rotation * (std::numbers::pi / 180.0);
  return {position.x - along * std::cos(radians), position.y - along * std::sin(radians)};
}

void RecordingBackend::BeginPage(const PageSetup& pageSetup) {
  ++pagesBegun;
  page = pageSetup;
}

void RecordingBackend::Layer(const std::string& name) { layer = name; }

void RecordingBackend::Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) {
  polylines.push_back({std::vector<Vec2>(points.begin(), points.end()), colour, lineweightMm});
  // Both lists grow once per drawing call of whatever kind, so they follow call order and their
  // indices don't match those of a single kind's list.
  layers.push_back(layer);
  viewportOf.push_back(currentViewport);
}

void RecordingBackend::Curve(const EllipticArc& arc, Rgb colour, double lineweightMm) {
  curves.push_back({arc, colour, lineweightMm});
  layers.push_back(layer);
  viewportOf.push_back(currentViewport);
}

void RecordingBackend::Dot(const Vec2& at, Rgb colour, double /*lineweightMm*/) {
  dots.push_back({at, colour});
  layers.push_back(layer);
  viewportOf.push_back(currentViewport);
}

void RecordingBackend::FilledPolygon(const std::vector<Ring>& rings, Rgb colour) {
  polygons.push_back({rings, colour});
  layers.push_back(layer);
  viewportOf.push_back(currentViewport);
}

void RecordingBackend::Text(const TextRun& run) {
  texts.push_back(run);
  layers.push_back(layer);
  viewportOf.push_back(currentViewport);
}

void RecordingBackend::Image(const std::array<Vec2, 4>& corners, const std::string& path) {
  images.push_back({corners, path});
  layers.push_back(layer);
  viewportOf.push_back(currentViewport);
}

void RecordingBackend::BeginViewport(std::size_t /*number*/, const std::array<Vec2, 4>& corners) {
  viewports.push_back(corners);
  currentViewport = static_cast<int>(viewports.size()) - 1;
}

// Returns to no viewport, not to an enclosing one.
void RecordingBackend::EndViewport() { currentViewport = -1; }

void RecordingBackend::EndPage() { ++pagesEnded; }

}  // namespace korvelin::engine::plot
