// The DWF 6 ePlot back end: one page written as a DWF package while the plot runs.
//
// The file is the header "(DWF V06.00)" followed by a ZIP archive holding manifest.xml and, in
// the page's folder, the page's W2D stream and descriptor.xml. The page is the window's size in
// millimetres, white; the stream's logical units are kW2dUnitsPerMm per millimetre, which the
// descriptor's transform states, and its units opcode maps them to the drawing's coordinates in
// millimetres. Primitives go on W2D layers named after the drawing layers, texts are text
// opcodes (an unpainted run with visibility off around it), raster pictures image opcodes (see
// page_raster.h); a picture that cannot be read is drawn as its outline and noted. The stream is
// deflated into the file as it is made, so memory stays flat however large the plot; the file is
// bounded by `maxFileBytes`. Nothing appears at the path before EndPage, and then the whole file at
// once. One page, one thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/plot/backend.h"
#include "engine/plot/file_output.h"
#include "engine/plot/w2d_writer.h"
#include "engine/plot/zip_writer.h"

namespace korvelin::engine::plot {

// The parts of a DWF package, exposed for the writer's tests and the CLI.
struct DwfPackageParts {
  std::string manifest;    // manifest.xml
  std::string descriptor;  // descriptor.xml
  std::string descriptorHref;
  std::string graphics;  // the W2D stream
  std::string graphicsHref;
};

// The DWF file bytes for the parts: header, then the ZIP archive (manifest, graphics,
// descriptor). Throws PlotError when the ZIP limits are exceeded.
std::string BuildDwfPackage(const DwfPackageParts& parts);

class DwfBackend : public Backend {
 public:
  explicit DwfBackend(std::filesystem::path path, std::uint64_t maxFileBytes = kMaxPlotFileBytes);
  ~DwfBackend() override;

  // Starts the file. Throws PlotError when the page does not fit the W2D coordinates or the
  // file cannot be created.
  void BeginPage(const PageSetup& page) override;
  void Layer(const std::string& name) override;
  void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) override;
  void Curve(const EllipticArc& arc, Rgb colour, double lineweightMm) override;
  void Dot(const Vec2& at, Rgb colour, double lineweightMm) override;
  void FilledPolygon(const std::vector<Ring>& rings, Rgb colour) override;
  void Text(const TextRun& run) override;
  void Image(const std::array<Vec2, 4>& corners, const std::string& path) override;
  // Pictures a viewport shows are cut to the viewport's part of the page (all else the front
  // end has clipped already).
  void BeginViewport(std::size_t number, const std::array<Vec2, 4>& corners) override;
  void EndViewport() override;
  // Finishes the package and moves it into place. Throws PlotError when it cannot.
  void EndPage() override;

  // Painted texts left out because their start lay outside the page.
  int droppedTexts() const { return droppedTexts_; }
  // Pictures drawn as their outline, with the reason; one note per picture file.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  std::filesystem::path path_;
  std::uint64_t maxFileBytes_;
  PageSetup page_;
  std::optional<geometry::Box> viewport_;  // the viewport being drawn, paper mm
  std::string pageId_;
  std::string sectionName_;
  std::string graphicsHref_;
  std::unique_ptr<PlotFile> file_;
  std::unique_ptr<ZipWriter> zip_;
  std::unique_ptr<W2dWriter> stream_;
  int droppedTexts_ = 0;
  std::vector<std::string> notes_;
};

}  // namespace korvelin::engine::plot
