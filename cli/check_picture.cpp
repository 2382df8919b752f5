/*
 * Draws one checked frame as an SVG and renders that SVG to a PNG. WriteFramePicture picks a
 * window around the frame and lets the plot engine draw into OverlayBackend, which passes the plot
 * on to an SVG backend and adds the marks of the check. SVG paints in document order, so shades
 * are emitted as the page opens and outlines and labels just before it closes. RenderPng then
 * reads the SVG back from disk, using library functions looked up once at run time. Plotting and
 * rendering failures are thrown as std::runtime_error naming the file.
 */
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
#include "platform/shared_library.h"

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
  // Keeps a reference to `frame`, which must outlive the backend. `window` has to be the one given
  // to PlotWindow, because its lower-left corner becomes the origin of the overlay.
  OverlayBackend(const std::filesystem::path& path, const CheckedFrame& frame, const Box& window)
      : svg_(path), frame_(frame), origin_{window.minX, window.minY} {}

  void BeginPage(const engine::plot::PageSetup& page) override {
    svg_.BeginPage(page);
    for (const CheckedWindow& window : frame_.windows) {
      // Taken texts come before cut ones within a window, so where the two overlap red covers
      // green.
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
      // Without a box there is no place for an outline or label. The outlines of its cut texts are
      // skipped too, though their shades were drawn in BeginPage.
      if (window.box.Empty()) continue;
      const bool failed = !window.failure.empty();
      // Failure overrides the colour of the kind, so a failed sign box is red like any other
      // failed window.
      const Rgb colour = failed                                         ? kFailureColour
                         : window.kind == WindowKind::kTitleBarProperty ? kTitleBarColour
                         : window.kind == WindowKind::kDetailCell       ? kDetailColour
                                                                        : kSignColour;
      Outline(window.box, colour, kOutlineMm);
      // Cut texts get a red outline even when the window itself did not fail.
      for (const CheckedText& text : window.cut) Outline(text.box, kFailureColour, kOutlineMm);
      Label(window, colour);
    }
    svg_.EndPage();
  }

 private:
  // Shifts drawing coordinates to the page without scaling, so the overlay counts one drawing unit
  // as one page unit. With a frame starting at x = 100 the window starts at 90, and the frame's
  // left edge lands at 10.
  Vec2 Paper(double x, double y) const { return {x - origin_.x, y - origin_.y}; }

  void Shade(const Box& box, Rgb colour) {
    if (box.Empty()) return;
    svg_.FilledPolygon({{Paper(box.minX, box.minY), Paper(box.maxX, box.minY),
                         Paper(box.maxX, box.maxY), Paper(box.minX, box.maxY)}},
                       colour);
  }

  void Outline(const Box& box, Rgb colour, double width) {
    // The first corner is repeated as the fifth point to close the rectangle.
    const std::array<Vec2, 5> points{Paper(box.minX, box.minY), Paper(box.maxX, box.minY),
                                     Paper(box.maxX, box.maxY), Paper(box.minX, box.maxY),
                                     Paper(box.minX, box.minY)};
    svg_.Polyline(points, colour, width);
  }

  // Builds one line of text: "No = 12" for a read value, "No 3 = 12" for a cell in row 3, "No:
  // fails" after a failure and "sign No" for a sign box. A missing value shows as nothing after
  // the equals sign.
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
        // Line breaks become spaces, one for each character, so the label stays on one line.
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
      // The loop stops at an ASCII byte or at a lead byte that has lost its tail, and the latter
      // must go too. If the 48 bytes end in E2 82, the start of a three-byte character, the loop
      // drops 82 and this line E2, leaving 46 bytes before the dots.
      if (!label.empty() && static_cast<unsigned char>(label.back()) >= 0xC0u) label.pop_back();
      label += "...";
    }
    // Text height is 22 % of the window's height within limits: a window 5 high gets 1.1, one 2
    // high gets 0.8 instead of 0.44, and one 20 high gets 2.5 instead of 4.4.
    const double height = std::clamp((window.box.maxY - window.box.minY) * 0.22, 0.8, 2.5);
    engine::plot::TextRun run;
    run.text = label;
    run.position = Paper(window.box.minX + height * 0.3, window.box.maxY - height * 1.3);
    run.height = height;
    // Measured on the shortened label, so this has to follow the cut above.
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
  // Windows may reach beyond the frame, so the box grows to hold them. If nothing has an extent,
  // the insertion point alone gives a picture of 20 by 20 units.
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

// librsvg and cairo, loaded when the first PNG is rendered: linked into the program they would
// be loaded by every command, and their start-up cost (some fifty shared libraries) would land on
// every `korvelin run` and every batch worker.
struct RsvgLibrary {
  // decltype takes each signature from the headers without referring to the symbol, so the types
  // stay checked while nothing needs linking.
  decltype(&rsvg_handle_new_from_file) newFromFile = nullptr;
  decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsicSize = nullptr;
  decltype(&rsvg_handle_render_document) renderDocument = nullptr;
  decltype(&g_object_unref) objectUnref = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
  decltype(&cairo_image_surface_create) imageSurfaceCreate = nullptr;
  decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;
  decltype(&cairo_surface_flush) surfaceFlush = nullptr;
  decltype(&cairo_surface_write_to_png) writeToPng = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
  decltype(&cairo_set_source_rgb) setSourceRgb = nullptr;
  decltype(&cairo_paint) paint = nullptr;
  std::string failure;  // why it could not be loaded
};

const RsvgLibrary& Rsvg() {
  // Initialised on the first call, once even with several threads. A failed load is kept as well:
  // later calls report the same failure and do not try again.
  static const RsvgLibrary library = [] {
    RsvgLibrary l;
    platform::SharedLibrary rsvg("librsvg-2.so.2");
    // Looked up through the library's own dependencies: glib, gobject and cairo.
    rsvg.Resolve("rsvg_handle_new_from_file", l.newFromFile);
    rsvg.Resolve("rsvg_handle_get_intrinsic_size_in_pixels", l.intrinsicSize);
    rsvg.Resolve("rsvg_handle_render_document", l.renderDocument);
    rsvg.Resolve("g_object_unref", l.objectUnref);
    rsvg.Resolve("g_error_free", l.errorFree);
    rsvg.Resolve("cairo_image_surface_create", l.imageSurfaceCreate);
    rsvg.Resolve("cairo_surface_destroy", l.surfaceDestroy);
    rsvg.Resolve("cairo_surface_flush", l.surfaceFlush);
    rsvg.Resolve("cairo_surface_write_to_png", l.writeToPng);
    rsvg.Resolve("cairo_create", l.create);
    rsvg.Resolve("cairo_destroy", l.destroy);
    rsvg.Resolve("cairo_set_source_rgb", l.setSourceRgb);
    rsvg.Resolve("cairo_paint", l.paint);
    l.failure = rsvg.failure();
    return l;
  }();
  return library;
}

}  // namespace

void WriteFramePicture(const Inspection& inspection, const CheckedFrame& frame,
                       const std::filesystem::path& svg, const std::filesystem::path& png) {
  const engine::drawing::Drawing& drawing = inspection.document->Live("check");
  // Tile mode means the model space is current, otherwise a paper space. The source and the index
  // below must be given the same space.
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
  // Outside the try block because RenderPng names both files in its own errors. It needs the SVG
  // complete on disk, and that SVG remains if rendering fails.
  RenderPng(svg, png, kPictureLongSidePixels);
}

void RenderPng(const std::filesystem::path& svg, const std::filesystem::path& png,
               int longSidePixels) {
  const RsvgLibrary& rsvg = Rsvg();
  // Checked before any pointer is called, since after a failed load some may still be null.
  if (!rsvg.failure.empty()) {
    throw std::runtime_error("cannot render " + svg.string() + " to " + png.string() + ": " +
                             rsvg.failure);
  }
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, void (*)(gpointer)> handle(rsvg.newFromFile(svg.c_str(), &error),
                                                         rsvg.objectUnref);
  // Never returns. The library's message is copied before the GError is freed, and the exception
  // then releases the handle, surface and context through their owners.
  auto fail = [&](const std::string& what) {
    std::string message = "cannot render " + svg.string() + " to " + png.string() + ": " + what;
    if (error) {
      message += std::string(": ") + error->message;
      rsvg.errorFree(error);
    }
    throw std::runtime_error(message);
  };
  if (!handle) fail("the SVG cannot be read");
  double width = 0, height = 0;
  // Also keeps the division below from meeting a zero size.
  if (!rsvg.intrinsicSize(handle.get(), &width, &height) || width <= 0 || height <= 0) {
    fail("the SVG has no size");
  }
  // The longer side gets exactly `longSidePixels` and the other follows in proportion: 420 by 297
  // at 2000 gives 2000 by 1414. The lower limit of 1 keeps a very thin picture from rounding to
  // zero pixels.
  const double scale = longSidePixels / std::max(width, height);
  const int pixelsX = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int pixelsY = std::max(1, static_cast<int>(std::lround(height * scale)));
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      rsvg.imageSurfaceCreate(CAIRO_FORMAT_RGB24, pixelsX, pixelsY), rsvg.surfaceDestroy);
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(rsvg.create(surface.get()), rsvg.destroy);
  // A new RGB24 surface is black and has no transparency, so the sheet is painted white before the
  // SVG is drawn.
  rsvg.setSourceRgb(cr.get(), 1, 1, 1);
  rsvg.paint(cr.get());
  const RsvgRectangle viewport{0, 0, static_cast<double>(pixelsX), static_cast<double>(pixelsY)};
  if (!rsvg.renderDocument(handle.get(), cr.get(), &viewport, &error)) fail("rendering failed");
  // Completes pending drawing before the pixels are read for the PNG.
  rsvg.surfaceFlush(surface.get());
  // Written beside the target and renamed, so a failed write leaves no half picture.
  const std::filesystem::path temporary = png.string() + ".tmp";
  if (rsvg.writeToPng(surface.get(), temporary.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::filesystem::remove(temporary);
    fail("the PNG cannot be written");
  }
  std::error_code ec;
  // The temporary file lies in the target's folder, so the rename stays within one file system and
  // replaces an earlier picture. The error code form allows the temporary file to be removed
  // before the failure is thrown.
  std::filesystem::rename(temporary, png, ec);
  if (ec) {
    std::filesystem::remove(temporary);
    fail(ec.message());
  }
}

}  // namespace korvelin::cli
