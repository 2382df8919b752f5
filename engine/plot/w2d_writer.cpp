/*
 * Turns page primitives into W2D opcode text that grows at the end of one string. The constructor
 * writes the header, the clip and the starting line weight; a drawing call then brings the state
 * it depends on up to date, appends its geometry in logical units and offers the text to the sink.
 * Members mirror the state last written and decide which state opcodes can be skipped, so code
 * that writes such an opcode has to update its member. Finish comes last, since it appends the end
 * mark and gives the text away.
 */
#include "engine/plot/w2d_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/ascii_case.h"
#include "engine/plot/plot_error.h"
#include "engine/plot/utf8.h"

namespace korvelin::engine::plot {

namespace {

void AppendInt(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4.
std::int64_t RoundHalfEven(double value) {
  return static_cast<std::int64_t>(std::nearbyint(value));
}

// Degrees counterclockwise -> 1/65536 of a full turn in 0..65535.
std::int64_t TurnUnits(double degrees) {
  double turns = std::fmod(degrees / 360.0, 1.0);
  // fmod keeps the sign, so -90 degrees gives -0.25 and becomes 0.75 here, which is 49152 units.
  if (turns < 0.0) turns += 1.0;
  std::int64_t units = RoundHalfEven(turns * 65536.0);
  // Just short of a full turn can round up to one: 359.999 degrees is 65535.8 units, which rounds
  // to 65536 and wraps to 0.
  if (units >= 65536) units -= 65536;
  return units;
}

// Text bytes gathered before they go to the sink.
constexpr std::size_t kHandoutBytes = 1 << 16;

// An origin of 0 is negated to -0.0 by its caller; the ternary makes that 0.0, so no "-0" is
// written. The buffer holds the longest finite double without an exponent.
void AppendNumber(std::string& out, double value) {
  char buffer[400];
  // Plain decimals (no exponent), as short as reads back exactly.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value == 0.0 ? 0.0 : value,
                                    std::chars_format::fixed);
  out.append(buffer, result.ptr);
}

std::string PageSizeText(double mm) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, mm);
  return std::string(buffer, result.ptr);
}

}  // namespace

W2dWriter::W2dWriter(double pageWidthMm, double pageHeightMm,
                     std::function<void(std::string_view)> sink)
    : widthMm_(pageWidthMm), heightMm_(pageHeightMm), sink_(std::move(sink)) {
  const double limitMm = static_cast<double>(kW2dMaxCoordinate) / kW2dUnitsPerMm;
  if (!std::isfinite(pageWidthMm) || !std::isfinite(pageHeightMm) || pageWidthMm <= 0.0 ||
      pageHeightMm <= 0.0 || pageWidthMm > limitMm || pageHeightMm > limitMm) {
    throw PlotError("W2D page of " + PageSizeText(pageWidthMm) + " x " +
                    PageSizeText(pageHeightMm) + " mm does not fit the logical coordinates (at " +
                    "most " + PageSizeText(limitMm) + " mm a side)");
  }
  out_.reserve(1 << 16);
  out_ += "(W2D V06.00)\n";
  // Clip the page's graphics to the page itself.
  out_ += "(Viewport 'page' (Contour 1 4 0,0 ";
  const std::int64_t w = Units(widthMm_);
  const std::int64_t h = Units(heightMm_);
  AppendInt(out_, w);
  out_ += ",0 ";
  AppendInt(out_, w);
  out_ += ',';
  AppendInt(out_, h);
  out_ += " 0,";
  AppendInt(out_, h);
  // Makes the stream agree with lineWeight_, which starts at 0: SetLineWeight skips a first weight
  // of 0, so it has to be stated here.
  out_ += "))\n(LineWeight 0)\n";
}

// Keeps what is written within 0..kW2dMaxCoordinate: 0.25 mm gives 250 and -3 mm gives 0, so a
// point left of or below the page lands on its edge.
std::int64_t W2dWriter::Units(double mm) const {
  if (!(mm > 0.0)) return 0;  // also NaN
  const std::int64_t units = RoundHalfEven(mm * kW2dUnitsPerMm);
  return units > kW2dMaxCoordinate ? kW2dMaxCoordinate : units;
}

void W2dWriter::Point(const Vec2& p) {
  out_ += ' ';
  AppendInt(out_, Units(p.x));
  out_ += ',';
  AppendInt(out_, Units(p.y));
}

void W2dWriter::SetColour(Rgb colour) {
  // colourSet_ makes the first call write its colour even if it equals the initial colour_, which
  // no opcode has stated.
  if (colourSet_ && colour == colour_) return;
  colourSet_ = true;
  colour_ = colour;
  out_ += "(Color ";
  AppendInt(out_, colour.r);
  out_ += ',';
  AppendInt(out_, colour.g);
  out_ += ',';
  AppendInt(out_, colour.b);
  out_ += ",255)\n";
}

void W2dWriter::SetLineWeight(std::int64_t units) {
  if (units == lineWeight_) return;
  lineWeight_ = units;
  out_ += "(LineWeight ";
  AppendInt(out_, units);
  out_ += ")\n";
}

void W2dWriter::SetFill(bool on) {
  if (on == fill_) return;
  fill_ = on;
  out_ += on ? "F\n" : "f\n";
}

void W2dWriter::Handout() {
  // The sink gets a view into out_, which is cleared right after, so it has to use or copy the
  // bytes before it returns.
  if (sink_ && out_.size() >= kHandoutBytes) {
    sink_(out_);
    handedOut_ += out_.size();
    out_.clear();
  }
}

void W2dWriter::Units(double originX, double originY, double millimetresPerUnit) {
  // Application (real-world mm) -> logical: scale by units per real mm, then move the window's
  // origin to logical 0,0. Row vectors, the translation in the fourth row.
  const double scale = kW2dUnitsPerMm / millimetresPerUnit;
  out_ += "(Units 'mm' ((";
  AppendNumber(out_, scale);
  out_ += " 0 0 0)(0 ";
  AppendNumber(out_, scale);
  out_ += " 0 0)(0 0 1 0)(";
  AppendNumber(out_, -originX * kW2dUnitsPerMm);
  out_ += ' ';
  AppendNumber(out_, -originY * kW2dUnitsPerMm);
  out_ += " 0 1)))\n";
}

void W2dWriter::Layer(const std::string& name) {
  // emplace leaves a known name's number alone: "Walls", "Doors", "WALLS" give 1, 2, 1. The name
  // is written only when its number is new; later switches write the number alone.
  const auto [found, added] =
      layers_.emplace(ToLowerAscii(name), static_cast<int>(layers_.size()) + 1);
  if (found->second == layer_) return;
  layer_ = found->second;
  out_ += "(Layer ";
  AppendInt(out_, layer_);
  if (added) {
    out_ += ' ';
    out_ += QuoteString(name);
  }
  out_ += ")\n";
}

void W2dWriter::Curve(const EllipticArc& arc, Rgb colour, double lineweightMm) {
  const std::int64_t major = Units(arc.majorRadius);
  const std::int64_t minor = Units(arc.minorRadius);
  const bool circle = std::fabs(arc.majorRadius - arc.minorRadius) * kW2dUnitsPerMm < 0.5;
  // A circle's parameter is its angle from the tilt direction.
  const double start = arc.startDegrees + (circle ? arc.tiltDegrees : 0.0);
  const std::int64_t from = TurnUnits(start);
  const std::int64_t to = TurnUnits(start + arc.sweepDegrees);
  // From a start of 0, a sweep of 0.002 degrees is 0.36 units, so both ends round to 0 and the arc
  // is flattened. This comes before the state opcodes because Polyline sets its own.
  if (major < 1 || minor < 1 || (!arc.Full() && from == to)) {
    // Equal angles would read as a whole curve, a zero radius as nothing.
    Polyline(FlattenArc(arc), colour, lineweightMm);
    return;
  }
  SetColour(colour);
  SetLineWeight(Units(lineweightMm));
  SetFill(false);
  if (circle && arc.Full()) {
    out_ += "R";
    Point(arc.center);
    out_ += ' ';
    AppendInt(out_, major);
  } else if (circle) {
    out_ += "(Circle";
    Point(arc.center);
    out_ += ' ';
    AppendInt(out_, major);
    out_ += ' ';
    AppendInt(out_, from);
    out_ += ',';
    AppendInt(out_, to);
    out_ += ')';
  } else {
    out_ += "(Ellipse";
    Point(arc.center);
    out_ += ' ';
    AppendInt(out_, major);
    out_ += ',';
    AppendInt(out_, minor);
    out_ += ' ';
    // A full ellipse is written 0,0 whatever its start. The tilt follows as its own operand, while
    // a circle has it added to both angles.
    AppendInt(out_, arc.Full() ? 0 : from);
    out_ += ',';
    AppendInt(out_, arc.Full() ? 0 : to);
    out_ += ' ';
    AppendInt(out_, TurnUnits(arc.tiltDegrees));
    out_ += ')';
  }
  out_ += '\n';
  Handout();
}

void W2dWriter::Dot(const Vec2& at, Rgb colour, double lineweightMm) {
  SetColour(colour);
  SetFill(true);
  out_ += "R";
  Point(at);
  out_ += ' ';
  // The operand is a radius: a lineweight of 0.5 mm gives 250 units, one thinner than
  // kDotDiameterMm gives 100.
  AppendInt(out_, std::max<std::int64_t>(1, Units(0.5 * std::max(lineweightMm, kDotDiameterMm))));
  out_ += '\n';
  Handout();
}

void W2dWriter::Image(const PageRaster& raster) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out_ +=
      raster.encoding == PageRaster::Encoding::kPng ? "(Group4PNGImage 'PNG' " : "(Image 'JPEG' ";
  AppendInt(out_, ++images_);
  out_ += ' ';
  AppendInt(out_, raster.columns);
  out_ += ',';
  AppendInt(out_, raster.rows);
  Point(raster.lowerLeft);
  Point(raster.upperRight);
  out_ += " (";
  AppendInt(out_, static_cast<std::int64_t>(raster.bytes.size()));
  out_ += ' ';
  // Each round adds at most 65536 bytes as 131072 digits and offers them to the sink, so a large
  // picture need not be held whole as hex. A piece the sink gets may therefore end inside an
  // opcode.
  for (std::size_t at = 0; at < raster.bytes.size(); at += kHandoutBytes) {
    const std::size_t end = std::min(raster.bytes.size(), at + kHandoutBytes);
    for (std::size_t i = at; i < end; ++i) {
      const auto byte = static_cast<unsigned char>(raster.bytes[i]);
      out_ += kHex[byte >> 4];
      out_ += kHex[byte & 0x0F];
    }
    Handout();
  }
  out_ += "))\n";
  Handout();
}

void W2dWriter::Polyline(std::span<const Vec2> points, Rgb colour, double lineweightMm) {
  if (points.size() < 2) return;
  SetColour(colour);
  SetLineWeight(Units(lineweightMm));
  SetFill(false);
  out_ += 'P';
  out_ += ' ';
  AppendInt(out_, static_cast<std::int64_t>(points.size()));
  for (const Vec2& p : points) Point(p);
  out_ += '\n';
  Handout();
}

void W2dWriter::FilledPolygon(const std::vector<Ring>& rings, Rgb colour) {
  std::vector<const Ring*> kept;
  for (const Ring& ring : rings) {
    // Dropped before anything is written, so that the ring count below matches the rings that
    // follow.
    if (ring.size() >= 3) kept.push_back(&ring);
  }
  if (kept.empty()) return;
  SetColour(colour);
  SetFill(true);
  if (kept.size() == 1) {
    // A filled polyline is a polygon without edge.
    out_ += "P ";
    AppendInt(out_, static_cast<std::int64_t>(kept[0]->size()));
    for (const Vec2& p : *kept[0]) Point(p);
    out_ += '\n';
    Handout();
    return;
  }
  // All ring sizes come before the first point: rings of 4 and 3 points start "(Contour 2 4 3",
  // and 7 points follow.
  out_ += "(Contour ";
  AppendInt(out_, static_cast<std::int64_t>(kept.size()));
  for (const Ring* ring : kept) {
    out_ += ' ';
    AppendInt(out_, static_cast<std::int64_t>(ring->size()));
  }
  for (const Ring* ring : kept) {
    for (const Vec2& p : *ring) Point(p);
  }
  out_ += ")\n";
  Handout();
}

bool W2dWriter::Text(const TextRun& run) {
  const Vec2 start = run.Start();
  const double slack = 0.5 / kW2dUnitsPerMm;  // what rounds onto the page
  // The negated form also turns away a NaN coordinate. The slack is 0.0005 mm, so a start at
  // -0.0004 mm passes and Units puts it on 0.
  if (!(start.x >= -slack && start.y >= -slack && start.x <= widthMm_ + slack &&
        start.y <= heightMm_ + slack)) {
    return false;
  }
  std::string font = "(Font (Name ";
  font += QuoteString(run.fontName.empty() ? std::string("Arial") : run.fontName);
  font += ") (Height ";
  // The height a reader takes as the face's em height, so that capitals stand at the run's
  // height in the face it was measured with.
  AppendInt(font, std::max<std::int64_t>(1, Units(run.EmHeight())));
  font += ") (Rotation ";
  // Mirrored both ways about its start, a run is the same run turned half a turn; one mirror
  // alone has no W2D form and is written unmirrored.
  const bool halfTurn = run.backward && run.upsideDown;
  AppendInt(font, TurnUnits(run.rotation + (halfTurn ? 180.0 : 0.0)));
  font += ") (Widthscale ";
  // A width factor of 1 is written as 1024, so 0.8 gives 819; the result is at least 1.
  AppendInt(font, std::max<std::int64_t>(1, RoundHalfEven(run.widthFactor * 1024.0)));
  font += ") (Oblique ";
  AppendInt(font, TurnUnits(run.oblique));
  font += "))\n";
  SetColour(run.colour);
  SetFill(false);
  if (font != font_) {
    out_ += font;
    font_ = std::move(font);
  }
  // No member mirrors visibility, so it is switched back on straight after the text; otherwise
  // what follows would stay hidden too.
  if (!run.painted) out_ += "v\n";
  out_ += "(Text";
  Point(start);
  out_ += ' ';
  out_ += QuoteString(run.text);
  out_ += ")\n";
  if (!run.painted) out_ += "V\n";
  Handout();
  return true;
}

std::string W2dWriter::Finish() {
  out_ += "(EndOfDWF)\n";
  if (sink_) {
    // The sink gets the rest however short it is, and the returned string is then empty. Without a
    // sink handedOut_ stays as it was, so ask for Size before Finish.
    sink_(out_);
    handedOut_ += out_.size();
    out_.clear();
  }
  return std::move(out_);
}

std::string W2dWriter::QuoteString(std::string_view utf8) {
  bool plain = true;
  // One character outside 0x20..0x7E puts the whole string in hex: it's gives 'it\'s', while Aé
  // gives "004100E9".
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      plain = false;
      break;
    }
  }
  std::string quoted;
  if (plain) {
    quoted.reserve(utf8.size() + 2);
    quoted += '\'';
    for (char c : utf8) {
      if (c == '\'' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '\'';
    return quoted;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  quoted += '"';
  for (char16_t unit : Utf8ToUtf16(utf8)) {
    for (int shift = 12; shift >= 0; shift -= 4) quoted += kHex[(unit >> shift) & 0xF];
  }
  quoted += '"';
  return quoted;
}

}  // namespace korvelin::engine::plot
