/*
 * Writes one plotted page as SVG text, with one user unit per millimetre and y turned from upward
 * to downward. BeginPage opens the output file and the outer layout group, the drawing calls
 * append elements to the shared buffer out_, and Handout passes that buffer to the file once it is
 * large enough. EndPage closes what is still open, writes the rest and commits. Groups nest as
 * layout, viewport, layer; the flags inGroup_ and inViewport_ record which end tags are owed, so
 * calls that open or close a group must keep them in step.
 */
#include "engine/plot/svg_backend.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/xml_text.h"
#include "engine/plot/file_output.h"
#include "engine/plot/plot_error.h"

namespace korvelin::engine::plot {

namespace {

// Numbers are rounded to a micrometre: enough for any printer, and keeps the file short.
double Micrometre(double value) {
  // A value such as -0.0003 rounds to negative zero, which compares equal to 0.0 and is therefore
  // replaced by plain zero.
  const double rounded = std::nearbyint(value * 1000.0) / 1000.0;
  return rounded == 0.0 ? 0.0 : rounded;  // no "-0"
}

// The file name as a URI reference for xlink:href: an absolute name becomes a file: URI, and
// every byte outside the unreserved and path characters is percent-encoded, so that a name with
// blanks, '#', '?' or '%' (or UTF-8) still points at its file.
std::string FileHref(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = !path.empty() && path.front() == '/' ? "file://" : "";
  for (char c : path) {
    // The unsigned value keeps the shift and the kHex index in 0..15 for UTF-8 bytes of 0x80 and
    // above, where char may be negative.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') ||
                       std::string_view("-._~/!$&'()*+,;=:@").find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string ColourText(Rgb colour) {
  // Room for '#', six hex digits and the terminating null.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return buffer;
}

}  // namespace

// Text bytes gathered before they go to the file.
constexpr std::size_t kHandoutBytes = 1 << 16;

// Nothing is opened here; the file is created by BeginPage.
SvgBackend::SvgBackend(std::filesystem::path path, std::uint64_t maxFileBytes)
    : path_(std::move(path)), maxFileBytes_(maxFileBytes) {}

// Called after a complete element, so the buffer stays near kHandoutBytes however long the plot
// is. Without an open file the text stays in out_, and the next BeginPage discards it.
void SvgBackend::Handout() {
  if (file_ && out_.size() >= kHandoutBytes) {
    file_->Write(out_);
    out_.clear();
  }
}

void SvgBackend::Layer(const std::string& name) {
  if (!file_) return;
  // Layer groups lie side by side, so the previous one ends before the next starts.
  if (inGroup_) out_ += "</g>\n";
  inGroup_ = true;
  // The size is read before the insertion, so layers are numbered from 1 in order of first use.
  // The second value counts the groups opened for that layer, which keeps ids unique: layers A, B,
  // A give layer-1, layer-2, layer-1-2.
  auto [found, added] = layers_.try_emplace(name, static_cast<int>(layers_.size()) + 1, 0);
  const int groups = ++found->second.second;
  out_ += "<g id=\"layer-" + std::to_string(found->second.first);
  if (groups > 1) out_ += "-" + std::to_string(groups);
  out_ += "\" class=\"layer\"><title>";
  AppendXmlEscaped(out_, name, XmlEscaping::kText);
  out_ += "</title>\n";
}

void SvgBackend::Number(double value) {
  char buffer[32];
  // to_chars ignores the locale, so the decimal separator is always a point, and it writes no
  // terminating null, hence the append up to result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, Micrometre(value));
  out_.append(buffer, result.ptr);
}

void SvgBackend::PaperPoint(const Vec2& p) {
  Number(p.x);
  out_ += ',';
  // On a page 210 high, a point at y = 10 is written as 200.
  Number(page_.heightMm - p.y);
}

void SvgBackend::BeginPage(const PageSetup& page) {
  // The negated comparisons also reject NaN. The check comes before any state changes or a file is
  // created.
  if (!(page.widthMm > 0.0) || !(page.heightMm > 0.0) || !std::isfinite(page.widthMm) ||
      !std::isfinite(page.heightMm)) {
    throw PlotError("SVG page for " + path_.string() + " has no size");
  }
  page_ = page;
  out_.clear();
  inGroup_ = false;
  inViewport_ = false;
  layers_.clear();
  // An unfinished earlier page's file object is destroyed before a new one is made for the same
  // path.
  file_.reset();
  file_ = std::make_unique<PlotFile>(path_, maxFileBytes_);
  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
  out_ += "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"";
  Number(page.widthMm);
  out_ += "mm\" height=\"";
  Number(page.heightMm);
  out_ += "mm\" viewBox=\"0 0 ";
  Number(page.widthMm);
  out_ += ' ';
  Number(page.heightMm);
  out_ += "\">\n";
  if (!page.title.empty()) {
    out_ += "<title>";
    AppendXmlEscaped(out_, page.title, XmlEscaping::kText);
    out_ += "</title>\n";
  }
  if (!page.properties.empty()) {
    out_ += "<desc>";
    for (std::size_t i = 0; i < page.properties.size(); ++i) {
      if (i > 0) out_ += '\n';
      AppendXmlEscaped(out_, page.properties[i].name + ": " + page.properties[i].value,
                       XmlEscaping::kText);
    }
    out_ += "</desc>\n";
  }
  out_ += "<rect x=\"0\" y=\"0\" width=\"";
  Number(page.widthMm);
  out_ += "\" height=\"";
  Number(page.heightMm);
  out_ += "\" fill=\"#ffffff\"/>\n";
  // This group stays open until EndPage writes its end tag.
  out_ += "<g id=\"layout\" class=\"layout\">";
  if (!page.layoutName.empty()) {
    out_ += "<title>";
    AppendXmlEscaped(out_, page.layoutName, XmlEscaping::kText);
    out_ += "</title>";
  }
  out_ += '\n';
}

// Ends the open layer group and viewport first, innermost first. No layer group is open
// afterwards, so Layer must be called again for primitives to be grouped by layer.
void SvgBackend::BeginViewport(std::size_t number, const std::array<Vec2, 4>& corners) {
  if (!file_) return;
  if (inGroup_) out_ += "</g>\n";
  inGroup_ = false;
  if (inViewport_) out_ += "</g>\n";
  // The number counts from 0 and the id from 1.
  const std::string id = "viewport-" + std::to_string(number + 1);
  out_ += "<clipPath id=\"" + id + "-clip\"><polygon points=\"";
  for (std::size_t i = 0; i < corners.size(); ++i) {
    if (i > 0) out_ += ' ';
    PaperPoint(corners[i]);
  }
  out_ += "\"/></clipPath>\n";
  out_ += "<g id=\"" + id + "\" class=\"viewport\" clip-path=\"url(#" + id + "-clip)\">\n";
  inViewport_ = true;
}

void SvgBackend::EndViewport() {
  if (!file_) return;
  if (inGroup_) out_ += "</g>\n";
  inGroup_ = false;
  if (inViewport_) out_ += "</g>\n";
  inViewport_ = false;
}

// The line is drawn open: a closed outline needs its first point repeated at the end.
void SvgBackend::Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) {
  if (points.size() < 2) return;
  // A thinnest line (0) is drawn a tenth of a millimetre wide so that it shows in previews.
  const double width = lineweightMm > 0.0 ? lineweightMm : 0.1;
  out_ += "<polyline fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke=\"";
  out_ += ColourText(colour);
  out_ += "\" stroke-width=\"";
  Number(width);
  out_ += "\" points=\"";
  bool first = true;
  for (const Vec2& p : points) {
    if (!first) out_ += ' ';
    first = false;
    PaperPoint(p);
  }
  out_ += "\"/>\n";
  Handout();
}

// The even-odd rule makes an inner ring a hole whichever way it runs. Rings with fewer than three
// points are skipped.
void SvgBackend::FilledPolygon(const std::vector<Ring>& rings, Rgb colour) {
  out_ += "<path fill-rule=\"evenodd\" stroke=\"none\" fill=\"";
  out_ += ColourText(colour);
  out_ += "\" d=\"";
  bool any = false;
  for (const Ring& ring : rings) {
    if (ring.size() < 3) continue;
    out_ += any ? " M" : "M";
    any = true;
    bool first = true;
    for (const Vec2& p : ring) {
      if (!first) out_ += " L";
      first = false;
      PaperPoint(p);
    }
    out_ += " Z";
  }
  out_ += "\"/>\n";
  Handout();
}

void SvgBackend::Text(const TextRun& run) {
  if (run.text.empty()) return;
  out_ += "<text font-family=\"";
  AppendXmlEscaped(out_, run.fontName.empty() ? std::string_view("Arial") : run.fontName,
                   XmlEscaping::kAttribute);
  out_ += "\" font-size=\"";
  Number(run.EmHeight());
  out_ += "\" fill=\"";
  out_ += ColourText(run.colour);
  // Fully transparent rather than fill="none": a viewer still hit-tests, finds and selects the
  // text over its measured box, and paints nothing.
  if (!run.painted) out_ += "\" fill-opacity=\"0";
  // The leading quote ends whichever attribute came last, fill or fill-opacity.
  out_ += "\" text-anchor=\"";
  out_ += run.alignment == TextAlignment::kCenter  ? "middle"
          : run.alignment == TextAlignment::kRight ? "end"
                                                   : "start";
  out_ += "\" transform=\"translate(";
  PaperPoint(run.position);
  out_ += ") rotate(";
  // Angles change sign because y points down in SVG. The rightmost transform acts first: scale,
  // then skew, rotation and translation.
  Number(-run.rotation);
  out_ += ')';
  if (run.oblique != 0.0) {
    out_ += " skewX(";
    Number(-run.oblique);
    out_ += ')';
  }
  const double sx = run.widthFactor * (run.backward ? -1.0 : 1.0);
  const double sy = run.upsideDown ? -1.0 : 1.0;
  if (sx != 1.0 || sy != 1.0) {
    out_ += " scale(";
    Number(sx);
    out_ += ',';
    Number(sy);
    out_ += ')';
  }
  out_ += '"';
  if (run.advance > 0.0 && run.widthFactor > 0.0) {
    // The length before the width-factor scale, so that the run spans its model length.
    out_ += " textLength=\"";
    // An advance of 40 at width factor 0.8 gives 50 here, which the scale brings back to 40.
    Number(run.advance / run.widthFactor);
    out_ += "\" lengthAdjust=\"spacingAndGlyphs\"";
  }
  out_ += " xml:space=\"preserve\">";
  AppendXmlEscaped(out_, run.text, XmlEscaping::kText);
  out_ += "</text>\n";
  Handout();
}

void SvgBackend::Image(const std::array<Vec2, 4>& corners, const std::string& path) {
  // The unit square of <image> maps (0,0) to the top-left corner, x along the top edge and y down
  // the left edge.
  const Vec2 topLeft{corners[3].x, page_.heightMm - corners[3].y};
  const Vec2 topRight{corners[2].x, page_.heightMm - corners[2].y};
  const Vec2 bottomLeft{corners[0].x, page_.heightMm - corners[0].y};
  out_ += "<image x=\"0\" y=\"0\" width=\"1\" height=\"1\" preserveAspectRatio=\"none\" ";
  out_ += "transform=\"matrix(";
  // The two edge vectors and the origin, in SVG's column order. An image 100 by 50 with its
  // lower-left corner at (10,20) on a page 200 high gives matrix(100 0 0 50 10 130). corners[1] is
  // not read, as the other three fix the parallelogram.
  Number(topRight.x - topLeft.x);
  out_ += ' ';
  Number(topRight.y - topLeft.y);
  out_ += ' ';
  Number(bottomLeft.x - topLeft.x);
  out_ += ' ';
  Number(bottomLeft.y - topLeft.y);
  out_ += ' ';
  Number(topLeft.x);
  out_ += ' ';
  Number(topLeft.y);
  out_ += ")\" xlink:href=\"";
  // Percent-encoding leaves '&' and the apostrophe as they are, so XML escaping must follow it.
  AppendXmlEscaped(out_, FileHref(path), XmlEscaping::kAttribute);
  out_ += "\"/>\n";
  Handout();
}

void SvgBackend::EndPage() {
  if (!file_) throw PlotError("SVG page of " + path_.string() + " ended before it began");
  if (inGroup_) out_ += "</g>\n";
  inGroup_ = false;
  if (inViewport_) out_ += "</g>\n";
  inViewport_ = false;
  out_ += "</g>\n</svg>\n";
  // Writes the remainder whatever its size, before Commit.
  file_->Write(out_);
  out_.clear();
  file_->Commit();
  // Marks the page as ended: a second EndPage throws, and Layer and the viewport calls do nothing
  // until the next BeginPage.
  file_.reset();
}

}  // namespace korvelin::engine::plot
