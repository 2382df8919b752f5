/*
 * Turns the bytes of a compiled shape font into glyph boxes and strokes. ReadDefinitions checks
 * the signature and cuts the bytes into one code string per shape, then a Pen runs each string and
 * records where it draws and where it ends. ShapeFace does all of this in its constructor and
 * keeps the results in maps, so a malformed shape fails the whole font at opening and later calls
 * are plain lookups. BigFontFace joins two finished faces and picks one of them per character.
 * Lengths are in shape units inside Pen and are divided by the font's above height when they leave
 * it.
 */
#include "engine/fonts/shape_font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/fonts/font_error.h"

namespace korvelin::engine::fonts {

namespace {

// Bounds on what one definition may ask for; real fonts stay far below both.
constexpr int kMaxSubShapeDepth = 16;
constexpr std::size_t kMaxStackDepth = 16;
// Largest file read: the biggest big fonts are a few megabytes.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
// Arcs are measured through points at most this far apart.
constexpr double kArcStep = std::numbers::pi / 180.0;
// ShapeFace answers with this character's glyph for characters the font lacks.
constexpr char32_t kQuestionMark = '?';

enum class Format { kShapes, kUnifont, kBigFont };

// The size is checked before anything is read, so an oversized file is refused without being
// loaded.
std::string ReadFileBytes(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw FontError("Cannot read font \"" + path.string() + "\": " + ec.message());
  if (size > kMaxFileBytes) {
    throw FontError("Font \"" + path.string() + "\" is larger than 64 MB");
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators work on the stream's buffer and leave its state alone, so what shows up here is
  // a file that could not be opened.
  if (!in.good() && !in.eof()) throw FontError("Cannot read font \"" + path.string() + "\"");
  return bytes;
}

// Reads little-endian numbers and bytes, failing with the file's name and the offset.
class Reader {
 public:
  Reader(std::string_view bytes, const std::filesystem::path& name, std::size_t pos = 0)
      : bytes_(bytes), name_(name), pos_(pos) {}

  bool AtEnd() const { return pos_ >= bytes_.size(); }
  std::size_t Pos() const { return pos_; }
  void Seek(std::size_t pos) {
    if (pos > bytes_.size()) Fail("an offset past the end");
    pos_ = pos;
  }
  std::uint8_t U8() {
    if (pos_ >= bytes_.size()) Fail("the end of the file in the middle of a record");
    return static_cast<std::uint8_t>(bytes_[pos_++]);
  }
  std::uint16_t U16() {
    // The low byte is read in a statement of its own because the operands of | have no fixed order
    // of evaluation. Bytes 0x34 0x12 give 0x1234.
    const std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    const std::uint32_t lo = U16();
    // The cast comes before the shift: a uint16_t would be promoted to int, and a high half of
    // 0x8000 or more would run into its sign bit.
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::string_view Bytes(std::size_t n) {
    if (n > bytes_.size() - pos_) Fail("a record longer than the rest of the file");
    const std::string_view out = bytes_.substr(pos_, n);
    pos_ += n;
    return out;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw FontError("Shape font \"" + name_.string() + "\" has " + what + " at offset " +
                    std::to_string(pos_));
  }

 private:
  // Only a view: the buffer must outlive the Reader. Offsets in errors count from the start of
  // this view, which is the file in ReadDefinitions but a single shape's codes in Pen.
  std::string_view bytes_;
  const std::filesystem::path& name_;
  std::size_t pos_;
};

// The kind named by the signature line, and the offset after its 0x1A.
Format ReadSignature(std::string_view bytes, const std::filesystem::path& name, std::size_t& end) {
  // The marker must be among the first 64 bytes. With "X shapes 1.0", CR, LF in front of it, it
  // stands at 14 and `end` becomes 15.
  const std::size_t marker = bytes.substr(0, 64).find('\x1A');
  if (marker == std::string_view::npos) {
    throw FontError("Font \"" + name.string() + "\" is not a shape font (no signature line)");
  }
  std::string_view line = bytes.substr(0, marker);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  end = marker + 1;
  // Only the end of the line is compared, so the program name in front of it may be anything.
  if (line.ends_with(" shapes 1.0") || line.ends_with(" shapes 1.1")) return Format::kShapes;
  if (line.ends_with(" unifont 1.0")) return Format::kUnifont;
  if (line.ends_with(" bigfont 1.0")) return Format::kBigFont;
  throw FontError("Font \"" + name.string() + "\" has an unknown shape font signature \"" +
                  std::string(line) + "\"");
}

// The views point into the bytes given to ReadDefinitions, so those bytes must stay in place as
// long as this is used.
struct Definitions {
  std::unordered_map<std::uint32_t, std::string_view> shapes;  // codes after the name
  double above = 0.0;
  double below = 0.0;
  Format format = Format::kShapes;
};

// The codes of a record (name, NUL, codes).
std::string_view CodesOf(std::string_view record) {
  // The record 'A', NUL, 0x14, 0 yields the two bytes 0x14, 0. A record that starts with NUL has
  // no name, and one without any NUL yields no codes.
  const std::size_t nul = record.find('\0');
  return nul == std::string_view::npos ? std::string_view() : record.substr(nul + 1);
}

Definitions ReadDefinitions(std::string_view bytes, const std::filesystem::path& name) {
  std::size_t start = 0;
  Definitions defs;
  defs.format = ReadSignature(bytes, name, start);
  Reader in(bytes, name, start);
  std::string_view info;
  if (defs.format == Format::kShapes) {
    in.U16();  // first number
    in.U16();  // last number
    const std::uint16_t count = in.U16();
    std::vector<std::pair<std::uint16_t, std::uint16_t>> index(count);
    for (auto& entry : index) {
      entry.first = in.U16();
      entry.second = in.U16();
    }
    // The records follow the index in its order and carry no offsets, so the index has to be read
    // to its end first. A number listed twice keeps its last record.
    for (const auto& [number, length] : index) {
      const std::string_view record = in.Bytes(length);
      if (number == 0) {
        info = CodesOf(record);
      } else {
        defs.shapes[number] = CodesOf(record);
      }
    }
  } else if (defs.format == Format::kUnifont) {
    // The count is passed over; records are read until the bytes run out.
    in.U32();  // number of records
    const std::uint16_t infoLength = in.U16();
    info = CodesOf(in.Bytes(infoLength));
    while (!in.AtEnd()) {
      const std::uint16_t number = in.U16();
      const std::uint16_t length = in.U16();
      defs.shapes[number] = CodesOf(in.Bytes(length));
    }
  } else {
    const std::uint16_t entries = in.U16();
    in.U16();  // number of shapes
    const std::uint16_t ranges = in.U16();
    in.Bytes(4u * ranges);  // escape ranges: the codes are looked up whole
    for (std::uint16_t i = 0; i < entries; ++i) {
      const std::uint16_t number = in.U16();
      const std::uint16_t length = in.U16();
      const std::uint32_t offset = in.U32();
      if (length == 0) continue;  // an unused slot
      Reader record(bytes, name, offset);
      const std::string_view codes = CodesOf(record.Bytes(length));
      if (number == 0) {
        info = codes;
      } else {
        defs.shapes[number] = codes;
      }
    }
  }
  if (info.size() < 2) in.Fail("no font definition (shape 0 with the above and below heights)");
  // The cast keeps heights above 127 positive where char is signed.
  defs.above = static_cast<std::uint8_t>(info[0]);
  defs.below = static_cast<std::uint8_t>(info[1]);
  // Glyph measures are divided by this height, so a zero must not get through.
  if (defs.above <= 0.0) in.Fail("a font definition whose above height is 0");
  return defs;
}

struct Point {
  double x = 0.0;
  double y = 0.0;
};

// Runs shape definitions, keeping the pen and the box of what it draws.
class Pen {
 public:
  // The pen keeps references to both arguments, which must outlive it. Nothing resets its state,
  // so each glyph needs a new Pen.
  Pen(const Definitions& defs, const std::filesystem::path& name) : defs_(defs), name_(name) {}

  // Runs one definition up to its end or a code 0. A sub-shape runs on the same pen, so position,
  // pen state, scale and saved positions carry over into it and back out. Depth starts at 0 and
  // may reach 16, which also stops a shape that calls itself. A number without a definition draws
  // nothing.
  void Run(std::uint32_t number, int depth) {
    if (depth > kMaxSubShapeDepth) {
      throw FontError("Shape font \"" + name_.string() + "\" nests sub-shapes deeper than 16");
    }
    const auto it = defs_.shapes.find(number);
    if (it == defs_.shapes.end()) return;
    Reader in(it->second, name_);
    bool skip = false;
    while (!in.AtEnd()) {
      const std::uint8_t code = in.U8();
      // Code 14 suppresses just the next command. That command's operands are still read below,
      // otherwise they would be taken for commands.
      const bool apply = !skip;
      skip = false;
      // Ends this definition only: after a sub-shape, the calling shape goes on with its next
      // code.
      if (code == 0) return;
      if (code >= 0x10) {
        if (apply) Vector(code);
        continue;
      }
      switch (code) {
        case 1:
          if (apply) down_ = true;
          break;
        case 2:
          if (apply) down_ = false;
          break;
        case 3:
        case 4: {
          const double factor = in.U8();
          // A factor of 0 is ignored, which also avoids a division by zero. The scale outlasts the
          // shape that set it: 3, 2 halves it until something like 4, 2 doubles it again.
          if (apply && factor > 0.0) scale_ = code == 3 ? scale_ / factor : scale_ * factor;
          break;
        }
        case 5:
          if (apply) {
            if (stack_.size() >= kMaxStackDepth) {
              throw FontError("Shape font \"" + name_.string() +
                              "\" pushes its position deeper than 16");
            }
            // Only the position is saved; scale and pen state are not restored by code 6.
            stack_.push_back(at_);
          }
          break;
        case 6:
          // A pop without a matching push leaves the pen where it is.
          if (apply && !stack_.empty()) {
            at_ = stack_.back();
            stack_.pop_back();
          }
          break;
        case 7: {
          // Two-byte sub-shape numbers have the high byte first, unlike the numbers in the file's
          // records: 0x04 0x10 in a unifont is 0x0410. In a big font a first byte of 0 announces
          // such a number, and any other value is the number itself.
          std::uint32_t sub = in.U8();
          if (defs_.format == Format::kUnifont) {
            sub = (sub << 8) | in.U8();
          } else if (defs_.format == Format::kBigFont && sub == 0) {
            sub = in.U8();
            sub = (sub << 8) | in.U8();
          }
          if (apply) Run(sub, depth + 1);
          break;
        }
        case 8: {
          const double dx = Signed(in.U8());
          const double dy = Signed(in.U8());
          if (apply) Move(dx, dy);
          break;
        }
        case 9:
          for (;;) {
            const double dx = Signed(in.U8());
            const double dy = Signed(in.U8());
            // The pair (0, 0) closes the list; this break leaves the loop, the next one the
            // switch.
            if (dx == 0.0 && dy == 0.0) break;
            if (apply) Move(dx, dy);
          }
          break;
        case 10: {
          const double radius = in.U8();
          const std::uint8_t spec = in.U8();
          if (apply) OctantArc(radius, spec);
          break;
        }
        case 11: {
          const double startOffset = in.U8();
          const double endOffset = in.U8();
          const double radiusHigh = in.U8();
          // The radius takes two bytes, high byte first: 1, 44 is 300.
          const double radius = radiusHigh * 256.0 + in.U8();
          const std::uint8_t spec = in.U8();
          if (apply) FractionalArc(startOffset, endOffset, radius, spec);
          break;
        }
        case 12: {
          const double dx = Signed(in.U8());
          const double dy = Signed(in.U8());
          const double bulge = Signed(in.U8());
          if (apply) Bulge(dx, dy, bulge);
          break;
        }
        case 13:
          for (;;) {
            const double dx = Signed(in.U8());
            const double dy = Signed(in.U8());
            // Tested before the bulge is read, because the closing pair has no bulge byte.
            if (dx == 0.0 && dy == 0.0) break;
            const double bulge = Signed(in.U8());
            if (apply) Bulge(dx, dy, bulge);
          }
          break;
        case 14:
          skip = true;  // the next command is for vertical text only
          break;
        default:
          break;  // 15 is unused
      }
    }
  }

  GlyphBox Result() const {
    GlyphBox box;
    const double above = defs_.above;
    // The advance is where the pen stopped, drawn or not: x = 15 in a font with an above height of
    // 20 gives 0.75. Without ink the box has only this advance.
    box.advance = at_.x / above;
    box.ink = ink_;
    if (ink_) {
      box.minX = min_.x / above;
      box.minY = min_.y / above;
      box.maxX = max_.x / above;
      box.maxY = max_.y / above;
    }
    return box;
  }

  // The pen-down polylines, in units of the text height.
  std::vector<GlyphStroke> Strokes() const {
    // Scales a copy, so strokes_ stays in shape units and a second call gives the same result.
    std::vector<GlyphStroke> strokes = strokes_;
    const double above = defs_.above;
    for (GlyphStroke& stroke : strokes) {
      for (StrokePoint& p : stroke) p = {p.x / above, p.y / above};
    }
    return strokes;
  }

 private:
  // Reads the byte as two's complement: 127 stays 127, 128 becomes -128 and 254 becomes -2.
  static double Signed(std::uint8_t b) { return b < 128 ? b : static_cast<double>(b) - 256.0; }

  void Mark(Point p) {
    // The first point sets both corners. Starting from the origin instead would stretch the box of
    // a glyph that does not touch it.
    if (!ink_) {
      min_ = max_ = p;
      ink_ = true;
      return;
    }
    min_.x = std::min(min_.x, p.x);
    min_.y = std::min(min_.y, p.y);
    max_.x = std::max(max_.x, p.x);
    max_.y = std::max(max_.y, p.y);
  }

  // A pen-down segment: it continues the last polyline when it starts where that one ends.
  void Draw(Point from, Point to) {
    Mark(from);
    Mark(to);
    // Arc points come from sines and cosines, so a segment that continues the last one may start a
    // rounding error away from its end.
    constexpr double kJoin = 1e-9;
    if (strokes_.empty() || std::abs(strokes_.back().back().x - from.x) > kJoin ||
        std::abs(strokes_.back().back().y - from.y) > kJoin) {
      strokes_.push_back({{from.x, from.y}});
    }
    strokes_.back().push_back({to.x, to.y});
  }

  void Move(double dx, double dy) {
    // The scale is applied here to vectors and displacements; arcs apply it to their radius
    // themselves.
    const Point to{at_.x + dx * scale_, at_.y + dy * scale_};
    if (down_) Draw(at_, to);
    at_ = to;
  }

  // 16 directions: east, then counterclockwise in steps whose tangent is 1/2 or 2.
  void Vector(std::uint8_t code) {
    static constexpr double kDx[16] = {1,  1,  1,  0.5,  0, -0.5, -1, -1,
                                       -1, -1, -1, -0.5, 0, 0.5,  1,  1};
    static constexpr double kDy[16] = {0, 0.5,  1,  1,  1,  1,  1,  0.5,
                                       0, -0.5, -1, -1, -1, -1, -1, -0.5};
    // The high four bits are the length, the low four the direction: 0x31 is length 3 in direction
    // 1, a move by (3, 1.5).
    const double length = code >> 4;
    Move(kDx[code & 0xF] * length, kDy[code & 0xF] * length);
  }

  // The arc about `center` from angle a0 through `sweep` (radians, positive counterclockwise);
  // the pen ends at its end.
  void Arc(Point center, double radius, double a0, double sweep) {
    // One chord per started degree, and at least one: a sweep of 44.5 degrees takes 45. With the
    // pen up the loop is skipped and only the position changes.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / kArcStep)));
    Point previous{center.x + radius * std::cos(a0), center.y + radius * std::sin(a0)};
    for (int i = 1; i <= steps && down_; ++i) {
      const double a = a0 + sweep * i / steps;
      const Point next{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
      Draw(previous, next);
      previous = next;
    }
    at_ = {center.x + radius * std::cos(a0 + sweep), center.y + radius * std::sin(a0 + sweep)};
  }

  void OctantArc(double radius, std::uint8_t spec) {
    const bool clockwise = (spec & 0x80) != 0;
    const int start = (spec >> 4) & 0x7;
    int span = spec & 0x7;
    // Three bits cannot hold 8, so a span of 0 means the full circle.
    if (span == 0) span = 8;
    const double r = radius * scale_;
    const double a0 = start * std::numbers::pi / 4.0;
    const double sweep = (clockwise ? -span : span) * std::numbers::pi / 4.0;
    // The pen stands on the arc at angle a0, so the center lies one radius back from it. With spec
    // 0x12 the arc starts at 45 degrees and turns 90 counterclockwise; 0x92 turns the same amount
    // clockwise.
    Arc({at_.x - r * std::cos(a0), at_.y - r * std::sin(a0)}, r, a0, sweep);
  }

  void FractionalArc(double startOffset, double endOffset, double radius, std::uint8_t spec) {
    const bool clockwise = (spec & 0x80) != 0;
    const int start = (spec >> 4) & 0x7;
    int span = spec & 0x7;
    if (span == 0) span = 8;
    // An end offset of 0 means the last octant is covered whole.
    if (endOffset == 0.0) endOffset = 256.0;
    const double unit = 45.0 / 256.0;
    // The octant boundary the end offset is counted from. Start octant 0, span 2 and offsets 128
    // and 64 give a start of 22.5 degrees, an end octant of 1, an end of 45 + 11.25 = 56.25
    // degrees and so a sweep of 33.75.
    const double endOctant = clockwise ? start - span + 1 : start + span - 1;
    const double a0deg =
        clockwise ? start * 45.0 - startOffset * unit : start * 45.0 + startOffset * unit;
    const double a1deg =
        clockwise ? endOctant * 45.0 - endOffset * unit : endOctant * 45.0 + endOffset * unit;
    const double a0 = a0deg * std::numbers::pi / 180.0;
    const double sweep = (a1deg - a0deg) * std::numbers::pi / 180.0;
    const double r = radius * scale_;
    // With no radius there is no arc, and the pen stays in place.
    if (r <= 0.0) return;
    Arc({at_.x - r * std::cos(a0), at_.y - r * std::sin(a0)}, r, a0, sweep);
  }

  // A segment to (dx, dy) bulging by bulge / 127 = tan(sweep / 4); positive bulges turn
  // counterclockwise.
  void Bulge(double dx, double dy, double bulge) {
    // A zero bulge is a straight line, and would divide by zero in k below.
    if (bulge == 0.0) {
      Move(dx, dy);
      return;
    }
    const Point from = at_;
    const Point to{at_.x + dx * scale_, at_.y + dy * scale_};
    const double b = bulge / 127.0;
    const double chordX = to.x - from.x;
    const double chordY = to.y - from.y;
    const double chord = std::hypot(chordX, chordY);
    // Without a chord there is no direction to bulge from; nothing is drawn.
    if (chord == 0.0) return;
    // Center on the chord's left normal, (1 - b²) / (2b) half-chords from its middle.
    const double k = (1.0 - b * b) / (2.0 * b);
    // A negative bulge makes k negative and puts the center on the other side. From (0, 0) to (2,
    // 0) with bulge 127, b is 1 and k is 0: the center is (1, 0), and the half turn from 180
    // degrees passes through (1, -1).
    const Point center{(from.x + to.x) / 2.0 - chordY / 2.0 * k,
                       (from.y + to.y) / 2.0 + chordX / 2.0 * k};
    const double radius = std::hypot(from.x - center.x, from.y - center.y);
    const double a0 = std::atan2(from.y - center.y, from.x - center.x);
    Arc(center, radius, a0, 4.0 * std::atan(b));
    // Replaces the end point Arc computed by the exact one, so rounding does not build up along a
    // chain of bulges.
    at_ = to;
  }

  const Definitions& defs_;
  const std::filesystem::path& name_;
  Point at_;
  // A shape starts with the pen down and draws from its first vector unless it lifts the pen.
  bool down_ = true;
  double scale_ = 1.0;
  std::vector<Point> stack_;
  bool ink_ = false;
  Point min_;
  Point max_;
  std::vector<GlyphStroke> strokes_;  // in shape units
};

class ShapeFace final : public Face {
 public:
  ShapeFace(std::string bytes, const std::filesystem::path& path)
      : Face(path.filename().string(), path, FaceKind::kShape), bytes_(std::move(bytes)) {
    // Reads from the member, not from the parameter, which has been moved from. The views in
    // `defs` point into bytes_.
    const Definitions defs = ReadDefinitions(bytes_, path);
    descent_ = defs.below / defs.above;
    for (const auto& [number, codes] : defs.shapes) {
      // Each definition gets its own pen, including those that also serve as sub-shapes of others.
      Pen pen(defs, path);
      pen.Run(number, 0);
      glyphs_[number] = pen.Result();
      strokes_[number] = pen.Strokes();
    }
    // Looked up after the loop, since the map gives its shapes in no fixed order. Without a
    // question mark, missing_ keeps its defaults.
    const auto question = glyphs_.find(kQuestionMark);
    if (question != glyphs_.end()) missing_ = question->second;
  }

  bool HasStrokes() const override { return true; }
  std::vector<GlyphStroke> Strokes(char32_t c) const override {
    auto it = strokes_.find(c);
    // The same fallback as in Glyph, so that the strokes match the measured box.
    if (it == strokes_.end()) it = strokes_.find(kQuestionMark);
    return it == strokes_.end() ? std::vector<GlyphStroke>{} : it->second;
  }

  GlyphBox Glyph(char32_t c) const override {
    const auto it = glyphs_.find(c);
    return it == glyphs_.end() ? missing_ : it->second;
  }
  bool Has(char32_t c) const override { return glyphs_.count(c) != 0; }
  double Descent() const override { return descent_; }

 private:
  std::string bytes_;
  std::unordered_map<char32_t, GlyphBox> glyphs_;
  std::unordered_map<char32_t, std::vector<GlyphStroke>> strokes_;
  GlyphBox missing_;
  double descent_ = 0.0;
};

class BigFontFace final : public Face {
 public:
  BigFontFace(const Face& primary, const Face& bigFont)
      : Face(primary.Name() + "," + bigFont.Name(), primary.Path(), FaceKind::kShape),
        primary_(primary),
        bigFont_(bigFont) {}

  GlyphBox Glyph(char32_t c) const override {
    // ASCII comes from the primary font even where the big font defines it too, and a character
    // neither has gets the primary's fallback. Each face has already divided by its own height,
    // which brings the big font's shapes to the primary's size.
    return c >= 0x80 && bigFont_.Has(c) ? bigFont_.Glyph(c) : primary_.Glyph(c);
  }
  bool Has(char32_t c) const override { return primary_.Has(c) || bigFont_.Has(c); }
  double Kerning(char32_t left, char32_t right) const override {
    // The primary is asked even for characters whose glyphs come from the big font.
    return primary_.Kerning(left, right);
  }
  double Descent() const override { return primary_.Descent(); }
  bool HasStrokes() const override { return primary_.HasStrokes(); }
  std::vector<GlyphStroke> Strokes(char32_t c) const override {
    return c >= 0x80 && bigFont_.Has(c) ? bigFont_.Strokes(c) : primary_.Strokes(c);
  }

 private:
  const Face& primary_;
  const Face& bigFont_;
};

}  // namespace

std::unique_ptr<Face> ReadShapeFont(std::string_view bytes, const std::filesystem::path& name) {
  // The face keeps its own copy, so the caller's buffer may go once this returns.
  return std::make_unique<ShapeFace>(std::string(bytes), name);
}

std::unique_ptr<Face> OpenShapeFont(const std::filesystem::path& path) {
  return std::make_unique<ShapeFace>(ReadFileBytes(path), path);
}

std::unique_ptr<Face> CombineWithBigFont(const Face& primary, const Face& bigFont) {
  return std::make_unique<BigFontFace>(primary, bigFont);
}

}  // namespace korvelin::engine::fonts
