/*
 * Turns the text of a stroke font into a face whose boxes and strokes are measured in cap heights,
 * with y upwards from the baseline. Parsing runs in two passes: the first collects glyphs in file
 * units, the second rescales them, because the scale comes from the capital H, which is known only
 * after its record is read. Opening from disk checks the size and hands the bytes to the same
 * parser. A second, built-in face needs no data and answers with fixed boxes.
 */
#include "engine/fonts/stroke_font.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/fonts/font_error.h"

namespace korvelin::engine::fonts {

namespace {

// Reading stops without an error after this many records; text beyond them is ignored.
constexpr std::size_t kMaxGlyphs = 4096;
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

struct RawGlyph {
  double left = 0.0;
  double right = 0.0;
  bool ink = false;
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;  // y downwards, as the file has it
  std::vector<GlyphStroke> strokes;                       // in file units, y downwards
};

class StrokeFace final : public Face {
 public:
  StrokeFace(std::vector<GlyphBox> glyphs, std::vector<std::vector<GlyphStroke>> strokes,
             double descent, const std::filesystem::path& path)
      : Face("Hershey Roman Simplex", path, FaceKind::kStroke),
        glyphs_(std::move(glyphs)),
        strokes_(std::move(strokes)),
        descent_(descent) {}

  // A character outside the table borrows the question mark, and a table too short for that gives
  // a default box. Strokes() falls back the same way, so box and strokes belong to one glyph.
  GlyphBox Glyph(char32_t c) const override {
    if (Has(c)) return glyphs_[c - 0x20];
    return Has(U'?') ? glyphs_['?' - 0x20] : GlyphBox{};
  }
  // The lower bound is tested first because char32_t is unsigned: U+000A less 0x20 would wrap to a
  // huge index. 'A' (0x41) maps to index 33.
  bool Has(char32_t c) const override { return c >= 0x20 && c - 0x20 < glyphs_.size(); }
  double Descent() const override { return descent_; }
  bool HasStrokes() const override { return true; }
  std::vector<GlyphStroke> Strokes(char32_t c) const override {
    if (Has(c)) return strokes_[c - 0x20];
    return Has(U'?') ? strokes_['?' - 0x20] : std::vector<GlyphStroke>{};
  }

 private:
  std::vector<GlyphBox> glyphs_;                   // from U+0020
  std::vector<std::vector<GlyphStroke>> strokes_;  // from U+0020
  double descent_;
};

class BoxFace final : public Face {
 public:
  BoxFace() : Face("Box", {}, FaceKind::kBox) {}
  GlyphBox Glyph(char32_t c) const override {
    if (c == ' ') return GlyphBox{0.6, 0.0, 0.0, 0.0, 0.0, false};
    return GlyphBox{0.6, 0.05, 0.0, 0.55, 1.0, true};
  }
  bool Has(char32_t) const override { return true; }
  double Descent() const override { return 0.2; }
};

}  // namespace

std::unique_ptr<Face> ReadStrokeFont(std::string_view text, const std::filesystem::path& name) {
  // Takes a zero-based record index and reports it counted from 1. It throws, so the checks that
  // call it need no return.
  auto fail = [&](std::size_t record, const std::string& what) -> void {
    throw FontError("Stroke font \"" + name.string() + "\" record " + std::to_string(record + 1) +
                    ": " + what);
  };
  // Records may be folded over several lines: a record ends when its pairs are all read.
  std::string joined;
  std::vector<RawGlyph> raw;
  std::size_t pos = 0;
  while (pos < text.size() && raw.size() < kMaxGlyphs) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines are skipped only between records; inside a folded record spaces are data, as in
    // the pen-up pair.
    if (joined.empty() && line.find_first_not_of(' ') == std::string_view::npos) continue;
    joined += line;
    if (joined.size() < 8) fail(raw.size(), "a record shorter than its header");
    const std::string countText = joined.substr(5, 3);
    int count = 0;
    for (char ch : countText) {
      if (ch == ' ') continue;
      if (ch < '0' || ch > '9') fail(raw.size(), "a pair count that is not a number");
      count = count * 10 + (ch - '0');
    }
    // The count includes the pair of bounds, so 1 is the least valid value and describes a glyph
    // without ink.
    if (count < 1) fail(raw.size(), "no bounds");
    // A count of 12 needs 8 + 24 = 32 characters: header, bounds and 11 further pairs.
    const std::size_t need = 8 + 2 * static_cast<std::size_t>(count);
    if (joined.size() < need) continue;  // folded onto the next line
    RawGlyph glyph;
    glyph.left = joined[8] - 'R';
    glyph.right = joined[9] - 'R';
    bool lifted = true;
    for (std::size_t i = 10; i + 1 < need; i += 2) {
      if (joined[i] == ' ' && joined[i + 1] == 'R') {  // pen up
        lifted = true;
        continue;
      }
      const double x = joined[i] - 'R';
      const double y = joined[i + 1] - 'R';
      // The first point after a lift opens the stroke, so repeated lifts leave no empty strokes
      // and back() below has one to return.
      if (lifted) glyph.strokes.emplace_back();
      lifted = false;
      glyph.strokes.back().push_back({x, y});
      if (!glyph.ink) {
        glyph.minX = glyph.maxX = x;
        glyph.minY = glyph.maxY = y;
        glyph.ink = true;
      } else {
        glyph.minX = std::min(glyph.minX, x);
        glyph.maxX = std::max(glyph.maxX, x);
        glyph.minY = std::min(glyph.minY, y);
        glyph.maxY = std::max(glyph.maxY, y);
      }
    }
    raw.push_back(glyph);
    joined.clear();
  }
  if (!joined.empty()) fail(raw.size(), "a record cut short at the end of the file");
  constexpr std::size_t kH = 'H' - 0x20;
  if (raw.size() <= kH || !raw[kH].ink || raw[kH].maxY <= raw[kH].minY) {
    throw FontError("Stroke font \"" + name.string() +
                    "\" has no capital H to take its height from");
  }
  // y still points down here, so the largest y of H is its foot. If H spans -12 to 9, baseline is
  // 9 and cap is 21; a point at y = 16 becomes (9 - 16) / 21 = -1/3, below the baseline.
  const double baseline = raw[kH].maxY;
  const double cap = raw[kH].maxY - raw[kH].minY;
  std::vector<GlyphBox> glyphs;
  glyphs.reserve(raw.size());
  std::vector<std::vector<GlyphStroke>> strokes;
  strokes.reserve(raw.size());
  // Starts at the baseline, so a font without descenders gets a descent of zero.
  double lowest = 0.0;
  for (RawGlyph& g : raw) {
    for (GlyphStroke& stroke : g.strokes) {
      for (StrokePoint& p : stroke) p = {(p.x - g.left) / cap, (baseline - p.y) / cap};
    }
    strokes.push_back(std::move(g.strokes));
    GlyphBox box;
    box.advance = (g.right - g.left) / cap;
    box.ink = g.ink;
    if (g.ink) {
      box.minX = (g.minX - g.left) / cap;
      box.maxX = (g.maxX - g.left) / cap;
      box.minY = (baseline - g.maxY) / cap;
      box.maxY = (baseline - g.minY) / cap;
      lowest = std::min<double>(lowest, box.minY);
    }
    glyphs.push_back(box);
  }
  return std::make_unique<StrokeFace>(std::move(glyphs), std::move(strokes), -lowest, name);
}

std::unique_ptr<Face> OpenStrokeFont(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw FontError("Cannot read font \"" + path.string() + "\": " + ec.message());
  if (size > kMaxFileBytes) throw FontError("Font \"" + path.string() + "\" is larger than 4 MB");
  // Binary mode passes line ends through unchanged; the parser strips a trailing carriage return
  // itself.
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadStrokeFont(text, path);
}

std::unique_ptr<Face> MakeBoxFace() { return std::make_unique<BoxFace>(); }

}  // namespace korvelin::engine::fonts
