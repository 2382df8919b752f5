// The SVG back end: one page as an SVG document, for previews and for looking at plots in tests.
//
// The SVG's user unit is the paper millimetre; every y is written as page height − y, so the
// page looks as in a CAD program (origin bottom-left, y up). Texts are <text> elements placed by
// their own transform (baseline point, rotation, oblique, width factor, mirrors), sized so that
// their cap height is the run's height and stretched to the run's model length; images are
// <image> elements mapped onto their four corners. The document is written atomically at
// EndPage. It is not a print-quality renderer: fonts are whatever the viewer substitutes.
// One page, one thread.
#pragma once

#include <filesystem>
#include <string>

#include "engine/plot/backend.h"

namespace korvelin::engine::plot {

// Cap height of a typical sans-serif font per unit of font size; the SVG font size of a run is
// its height divided by this.
inline constexpr double kSvgCapHeightRatio = 0.716;

class SvgBackend : public Backend {
 public:
  explicit SvgBackend(std::filesystem::path path);

  void BeginPage(const PageSetup& page) override;
  void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) override;
  void FilledPolygon(const std::vector<Ring>& rings, Rgb colour) override;
  void Text(const TextRun& run) override;
  void Image(const std::array<Vec2, 4>& corners, const std::string& path) override;
  // Writes the document atomically. Throws PlotError when it cannot.
  void EndPage() override;

  // The document as written so far (complete after EndPage); for tests.
  const std::string& Document() const { return out_; }

 private:
  void Number(double value);
  void PaperPoint(const Vec2& p);  // "x,y" in flipped (SVG) coordinates

  std::filesystem::path path_;
  PageSetup page_;
  std::string out_;
};

}  // namespace korvelin::engine::plot
