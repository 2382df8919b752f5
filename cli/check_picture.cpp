#include "cli/check_picture.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/geometry/text_metrics.h"
#include "engine/host/document_state.h"
#include "engine/host/drawing_plot_source.h"
#include "engine/plot/plot_frontend.h"
#include "engine/plot/svg_backend.h"

namespace korvelin::cli {
namespace {

using engine::geometry::Box;
using engine::plot::Rgb;
using engine::plot::Vec2;

constexpr Rgb kTitleBarColour{0x1f, 0x4e, 0xd8};
constexpr Rgb kDetailColour{0x00, 0x8b, 0x8b};
constexpr Rgb kSignColour{0xc0, 0x1c, 0xb0};
constexpr Rgb kFailureColour{0xe0, 0x10, 0x10};
constexpr Rgb kTakenShade{0xc8, 0xf0, 0xc8};
constexpr Rgb kCutShade{0xff, 0xc8, 0xc8};
constexpr double kOutlineMm = 0.35;
// The margin around the frame, in drawing units, so that windows at its edge stay visible.
constexpr double kMargin = 10.0;
// Labels longer than this many bytes are cut, so that a long value does not cover the sheet.
constexpr std::size_t kMaxLabelBytes = 48;

// Keeps the frame's plot as it is and adds the inspection: shades under the drawing, outlines
// and labels over it.
class OverlayBackend final : public engine::plot::Backend {
 public:
  OverlayBackend(const std::filesystem::path& path, const CheckedFrame& frame, const Box& window)
      : svg_(path), frame_(frame), origin_{window.minX, window.minY} {}

  void BeginPage(const engine::plot::PageSetup& page) override {
    svg_.BeginPage(page);
    for (const CheckedWindow& window : frame_.windows) {
      for (const CheckedText& text : window.taken) Shade(text.box, kTakenShade);
      for (const CheckedText& text : window.cut) Shade(text.box, kCutShade);
    }
  }
  void Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) override {
    svg_.Polyline(points, colour, lineweightMm);
  }
  void FilledPolygon(const std::vector<engine::plot::Ring>& rings, Rgb colour) override {
    svg_.FilledPolygon(rings, colour);
  }
  void Text(const engine::plot::TextRun& run) override { svg_.Text(run); }
  void Image(const std::array<Vec2, 4>& corners, const std::string& path) override {
    svg_.Image(corners, path);
  }
  void EndPage() override {
    // A cell repeats its window in no other row, but sign boxes may share a title bar's place:
    // every window is drawn, each label at its own top-left corner.
    for (const CheckedWindow& window : frame_.windows) {
      if (window.box.Empty()) continue;
      const bool failed = !window.failure.empty();
      const Rgb colour = failed                                         ? kFailureColour
                         : window.kind == WindowKind::kTitleBarProperty ? kTitleBarColour
                         : window.kind == WindowKind::kDetailCell       ? kDetailColour
                                                                        : kSignColour;
      Outline(window.box, colour, kOutlineMm);
      for (const CheckedText& text : window.cut) Outline(text.box, kFailureColour, kOutlineMm);
      Label(window, colour);
    }
    svg_.EndPage();
  }

 private:
  Vec2 Paper(double x, double y) const { return {x - origin_.x, y - origin_.y}; }

  void Shade(const Box& box, Rgb colour) {
    if (box.Empty()) return;
    svg_.FilledPolygon({{Paper(box.minX, box.minY), Paper(box.maxX, box.minY),
                         Paper(box.maxX, box.maxY), Paper(box.minX, box.maxY)}},
                       colour);
  }

  void Outline(const Box& box, Rgb colour, double width) {
    const std::array<Vec2, 5> points{Paper(box.minX, box.minY), Paper(box.maxX, box.minY),
                                     Paper(box.maxX, box.maxY), Paper(box.minX, box.maxY),
                                     Paper(box.minX, box.minY)};
    svg_.Polyline(points, colour, width);
  }

  void Label(const CheckedWindow& window, Rgb colour) {
    std::string label = window.name;
    if (window.kind == WindowKind::kDetailCell) label += " " + std::to_string(window.row);
    if (!window.failure.empty()) {
      label += ": fails";
    } else if (window.kind == WindowKind::kSignBox) {
      label = "sign " + label;
    } else {
      std::string value = window.value.value_or("");
      for (char& c : value) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      label += " = " + value;
    }
    if (label.size() > kMaxLabelBytes) {
      label.resize(kMaxLabelBytes);
      // Do not leave half a UTF-8 sequence.
      while (!label.empty() && (static_cast<unsigned char>(label.back()) & 0xC0u) == 0x80u) {
        label.pop_back();
      }
      if (!label.empty() && static_cast<unsigned char>(label.back()) >= 0xC0u) label.pop_back();
      label += "...";
    }
    const double height = std::clamp((window.box.maxY - window.box.minY) * 0.22, 0.8, 2.5);
    engine::plot::TextRun run;
    run.text = label;
    run.position = Paper(window.box.minX + height * 0.3, window.box.maxY - height * 1.3);
    run.height = height;
    run.advance = engine::geometry::TextAdvance(label, height, 1.0);
    run.fontName = "Sans";
    run.colour = colour;
    svg_.Text(run);
  }

  engine::plot::SvgBackend svg_;
  const CheckedFrame& frame_;
  Vec2 origin_;
};

// The drawing window a frame's picture shows: the frame, every window, and a margin.
Box PictureWindow(const CheckedFrame& frame) {
  Box box = frame.frameBox;
  for (const CheckedWindow& window : frame.windows) box.Extend(window.box);
  if (box.Empty()) {
    box.Extend(frame.insertion.x, frame.insertion.y);
  }
  box.minX -= kMargin;
  box.minY -= kMargin;
  box.maxX += kMargin;
  box.maxY += kMargin;
  return box;
}

}  // namespace

void WriteFramePicture(const Inspection& inspection, const CheckedFrame& frame,
                       const std::filesystem::path& svg, const std::filesystem::path& png) {
  const engine::drawing::Drawing& drawing = inspection.document->Live("check");
  const auto space =
      drawing.TileMode() ? engine::drawing::SpaceKind::kModel : engine::drawing::SpaceKind::kPaper;
  const engine::DrawingPlotSource source(drawing, space, &inspection.document->Index(space));
  const Box window = PictureWindow(frame);
  OverlayBackend backend(svg, frame, window);
  engine::plot::PlotOptions options;
  options.lineweightDisplay = drawing.LineweightDisplay();
  options.title = drawing.FullName().filename().string() + " " + frame.name;
  try {
    engine::plot::PlotWindow(source, {window.minX, window.minY}, {window.maxX, window.maxY},
                             backend, options);
  } catch (const std::exception& error) {
    throw std::runtime_error("cannot write the picture " + svg.string() + ": " + error.what());
  }
  RenderPng(svg, png, kPictureLongSidePixels);
}

void RenderPng(const std::filesystem::path& svg, const std::filesystem::path& png,
               int longSidePixels) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> handle(
      rsvg_handle_new_from_file(svg.c_str(), &error), &g_object_unref);
  auto fail = [&](const std::string& what) {
    std::string message = "cannot render " + svg.string() + " to " + png.string() + ": " + what;
    if (error) {
      message += std::string(": ") + error->message;
      g_error_free(error);
    }
    throw std::runtime_error(message);
  };
  if (!handle) fail("the SVG cannot be read");
  double width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || width <= 0 ||
      height <= 0) {
    fail("the SVG has no size");
  }
  const double scale = longSidePixels / std::max(width, height);
  const int pixelsX = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int pixelsY = std::max(1, static_cast<int>(std::lround(height * scale)));
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelsX, pixelsY), &cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                        &cairo_destroy);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  const RsvgRectangle viewport{0, 0, static_cast<double>(pixelsX), static_cast<double>(pixelsY)};
  if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
    fail("rendering failed");
  }
  cairo_surface_flush(surface.get());
  // Written beside the target and renamed, so a failed write leaves no half picture.
  const std::filesystem::path temporary = png.string() + ".tmp";
  if (cairo_surface_write_to_png(surface.get(), temporary.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::filesystem::remove(temporary);
    fail("the PNG cannot be written");
  }
  std::error_code ec;
  std::filesystem::rename(temporary, png, ec);
  if (ec) {
    std::filesystem::remove(temporary);
    fail(ec.message());
  }
}

}  // namespace korvelin::cli
