// A font face as the text measuring sees it: per-glyph advances and ink boxes and pair kerning,
// in units of the text height at width factor 1.
//
// The text height of a CAD text is the cap height of its font, so every face scales its glyphs
// by 1 / cap height: a TrueType face by the height of its capitals, a shape font by its "above"
// value, the single-stroke substitute by the height of its capital H. An ink box is the box of
// what the glyph draws (outline curves, or shape vectors and arcs), not of its advance cell.
// A Face is not a renderer and does no shaping beyond pair kerning: no ligatures, no
// right-to-left runs, no combining marks placed over their base.
// Faces are immutable once made (their glyph tables load on first use behind a once-flag), so
// one face may be measured from any number of threads at once.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::engine::fonts {

enum class FaceKind {
  kOutline,  // TrueType or OpenType, read with FreeType
  kShape,    // a compiled shape font, with its big font when the style names one
  kStroke,   // the single-stroke substitute for a missing shape font
  kBox,      // the last resort when no font at all can be read
};

// One glyph, in units of the text height. `ink` is false for a glyph that draws nothing (a
// space); its box is then meaningless.
struct GlyphBox {
  double advance = 0.0;
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
  bool ink = false;
};

// A run of characters on one baseline, from the pen's start: the pen advance (kerning
// included) and the box of all the glyphs' ink, in units of the text height.
struct RunMetrics {
  double advance = 0.0;
  bool ink = false;
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
};

// A glyph point in units of the text height, from the pen's start on the baseline.
struct StrokePoint {
  double x = 0.0;
  double y = 0.0;
};
// One pen-down polyline of a glyph.
using GlyphStroke = std::vector<StrokePoint>;

class Face {
 public:
  virtual ~Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // The name a plot gives the face: the family name of an outline face ("Liberation Sans"),
  // the file name of a shape font ("isocp.shx").
  const std::string& Name() const { return name_; }
  // The file the face is read from; empty for the box face.
  const std::filesystem::path& Path() const { return path_; }
  FaceKind Kind() const { return kind_; }

  // The glyph of `c`. A character the face lacks measures as the face's stand-in glyph (the
  // outline face's missing-glyph box, a shape font's "?"), as a CAD program draws it.
  virtual GlyphBox Glyph(char32_t c) const = 0;
  // True when the face has a glyph of its own for `c`.
  virtual bool Has(char32_t c) const = 0;
  // The pen adjustment between `left` and `right`, in units of the text height (negative
  // brings them closer).
  virtual double Kerning(char32_t left, char32_t right) const {
    (void)left;
    (void)right;
    return 0.0;
  }
  // How far the face's descenders reach below the baseline, in units of the text height: where
  // bottom-aligned text puts its baseline and where an MTEXT block ends below its last line.
  virtual double Descent() const = 0;
  // The face's cap height per unit of its em height, for formats that size a text by its em
  // (an outline face's OS/2 cap height over its units per em); 0 for a face without an em.
  virtual double CapHeightPerEm() const { return 0.0; }
  // True for a face drawn by its pen strokes (a shape font, the single-stroke substitute), which a
  // plot draws as lines rather than as a run of text no viewer has the face of.
  virtual bool HasStrokes() const { return false; }
  // The pen-down polylines of `c` (of the stand-in glyph when the face lacks it); none for a face
  // without strokes.
  virtual std::vector<GlyphStroke> Strokes(char32_t c) const {
    (void)c;
    return {};
  }

  // The metrics of UTF-8 `text`; a malformed byte measures as U+FFFD, so measuring never fails.
  RunMetrics Measure(std::string_view text) const;

 protected:
  Face(std::string name, std::filesystem::path path, FaceKind kind)
      : name_(std::move(name)), path_(std::move(path)), kind_(kind) {}

 private:
  std::string name_;
  std::filesystem::path path_;
  FaceKind kind_;
};

}  // namespace korvelin::engine::fonts
