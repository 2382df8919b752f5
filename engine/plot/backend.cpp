#include "engine/plot/backend.h"

#include <cmath>
#include <numbers>

namespace korvelin::engine::plot {

Vec2 TextRun::Start() const {
  double along = 0.0;
  if (alignment == TextAlignment::kCenter) along = 0.5 * advance;
  if (alignment == TextAlignment::kRight) along = advance;
  if (backward) along = -along;  // a backward run extends the other way from its start
  const double radians = rotation * (std::numbers::pi / 180.0);
  return {position.x - along * std::cos(radians), position.y - along * std::sin(radians)};
}

void RecordingBackend::BeginPage(const PageSetup& pageSetup) {
  ++pagesBegun;
  page = pageSetup;
}

void RecordingBackend::Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) {
  polylines.push_back({std::vector<Vec2>(points.begin(), points.end()), colour, lineweightMm});
}

void RecordingBackend::FilledPolygon(const std::vector<Ring>& rings, Rgb colour) {
  polygons.push_back({rings, colour});
}

void RecordingBackend::Text(const TextRun& run) { texts.push_back(run); }

void RecordingBackend::Image(const std::array<Vec2, 4>& corners, const std::string& path) {
  images.push_back({corners, path});
}

void RecordingBackend::EndPage() { ++pagesEnded; }

}  // namespace korvelin::engine::plot
