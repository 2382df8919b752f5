// The DWF 6 ePlot back end: one page written as a DWF package at EndPage.
//
// The file is the header "(DWF V06.00)" followed by a ZIP archive holding manifest.xml and, in
// the page's folder, descriptor.xml and the page's W2D stream. The page is the window's size in
// millimetres, white; the stream's logical units are kW2dUnitsPerMm per millimetre, which the
// descriptor's transform states. Texts are written as text opcodes. Raster images are drawn as
// their outline, since the stream carries no pixels. Nothing appears at the path before EndPage,
// and then the whole file at once. One page, one thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/plot/backend.h"
#include "engine/plot/w2d_writer.h"

namespace korvelin::engine::plot {

// The parts of a DWF package, exposed for the writer's tests and the CLI.
struct DwfPackageParts {
  std::string manifest;    // manifest.xml
  std::string descriptor;  // descriptor.xml
  std::string descriptorHref;
  std::string graphics;  // the W2D stream
  std::string graphicsHref;
};

// The DWF file bytes for the parts: header, then the ZIP archive. Throws PlotError when the ZIP
// limits are exceeded.
std::string BuildDwfPackage(const DwfPackageParts& parts);

class DwfBackend : public Backend {
 public:
  explicit DwfBackend(std::filesystem::path path);
  ~DwfBackend() override;

  // Throws PlotError when the page does not fit the W2D coordinates.
  void BeginPage(const PageSetup& page) override;
  void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) override;
  void FilledPolygon(const std::vector<Ring>& rings, Rgb colour) override;
  void Text(const TextRun& run) override;
  void Image(const std::array<Vec2, 4>& corners, const std::string& path) override;
  // Writes the package atomically. Throws PlotError when it cannot.
  void EndPage() override;

  // Texts left out because their start lay outside the page.
  int droppedTexts() const { return droppedTexts_; }

 private:
  std::filesystem::path path_;
  PageSetup page_;
  std::unique_ptr<W2dWriter> stream_;
  int droppedTexts_ = 0;
};

}  // namespace korvelin::engine::plot
