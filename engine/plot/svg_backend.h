// The SVG back end: one page as an SVG document, for previews and for looking at plots in tests.
//
// The SVG's user unit is the paper millimetre; every y is written as page height − y, so the
// page looks as in a CAD program (origin bottom-left, y up). The page's title and properties are
// the document's <title> and <desc> (one "name: value" line per property); everything drawn is
// in <g id="layout" class="layout"> titled with the layout's name, what a viewport shows in
// <g id="viewport-N" class="viewport"> clipped to the viewport's rectangle, and primitives are
// grouped by drawing layer: <g id="layer-N" class="layer"> with the layer's name as the group's
// <title> (a layer met again later opens another group, id "layer-N-K"). Texts are <text> elements
// placed by their own transform (baseline point, rotation, oblique, width factor, mirrors), sized
// so that their cap height is the run's height and stretched to the run's model length (an
// unpainted run, whose text is drawn as strokes, with fill-opacity 0); images are <image> elements
// mapped onto their four corners. The document streams to its file as it is
// made, bounded by `maxFileBytes`, and appears at the path at EndPage. It is not a
// print-quality renderer: fonts are whatever the viewer substitutes. One page, one thread.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/plot/backend.h"
#include "engine/plot/file_output.h"

namespace korvelin::engine::plot {

class SvgBackend : public Backend {
 public:
  explicit SvgBackend(std::filesystem::path path, std::uint64_t maxFileBytes = kMaxPlotFileBytes);

  // Starts the file. Throws PlotError when the page has no size or the file cannot be created.
  void BeginPage(const PageSetup& page) override;
  void Layer(const std::string& name) override;
  void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) override;
  void FilledPolygon(const std::vector<Ring>& rings, Rgb colour) override;
  void Text(const TextRun& run) override;
  void Image(const std::array<Vec2, 4>& corners, const std::string& path) override;
  void BeginViewport(std::size_t number, const std::array<Vec2, 4>& corners) override;
  void EndViewport() override;
  // Finishes the document and moves it into place. Throws PlotError when it cannot.
  void EndPage() override;

 private:
  void Number(double value);
  void PaperPoint(const Vec2& p);  // "x,y" in flipped (SVG) coordinates
  void Handout();                  // moves the text made so far to the file when it has grown

  std::filesystem::path path_;
  std::uint64_t maxFileBytes_;
  PageSetup page_;
  std::unique_ptr<PlotFile> file_;
  std::string out_;
  bool inGroup_ = false;                               // a layer group is open
  bool inViewport_ = false;                            // a viewport group is open
  std::map<std::string, std::pair<int, int>> layers_;  // name -> number, groups opened
};

}  // namespace korvelin::engine::plot
