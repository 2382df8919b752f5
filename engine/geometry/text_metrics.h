// The layout of single-line (TEXT) and multi-line (MTEXT) text with the fonts their styles
// name, and the boxes their glyphs ink.
//
// Each run is measured with its font face (engine/fonts): advances and pair kerning place the
// characters, the text height is the face's cap height, and a run's box is the box of its
// glyphs' ink (outline curves or shape vectors), so a text lies inside a window exactly when
// its drawn glyphs do. The layout places runs the way the CAD host's justification and MTEXT
// rules do (docs/text-metrics.md). It is not a renderer: no shaping beyond pair kerning, no tab
// stops, no MTEXT columns. Pure functions over immutable faces: any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry/shapes.h"

namespace korvelin::engine::fonts {
class Face;
}

namespace korvelin::engine::geometry {

// Distance between MTEXT baselines per unit of height at line-spacing factor 1.
inline constexpr double kMTextLineSpacing = 5.0 / 3.0;
// The height of each part of a stacked fraction, per unit of the text height.
inline constexpr double kStackScale = 0.7;

// The face `font` stands for: itself, or the standard style's font when it is nullptr.
const fonts::Face& FaceOrStandard(const fonts::Face* font);

// The pen advance of UTF-8 `text` in drawing units in `font` (the standard font when nullptr).
double TextAdvance(std::string_view text, double height, double widthFactor,
                   const fonts::Face* font = nullptr);

// Where a run stands against its anchor on the baseline: its start, its middle or its end.
enum class TextAlignment { kLeft, kCenter, kRight };

// One run of text on one baseline, ready for a back end to draw with its face.
struct TextLine {
  std::string text;     // plain UTF-8, no format codes
  Vec2 start;           // the glyph frame's origin on the baseline (the pen's start unless
                        // `backward`, which mirrors the run about `start`)
  double height = 1.0;  // cap height in drawing units
  double widthFactor = 1.0;
  double rotation = 0.0;  // degrees, direction of the baseline
  double oblique = 0.0;   // degrees, slant of upright strokes
  bool backward = false;
  bool upsideDown = false;
  double advance = 0.0;  // pen advance along the baseline in drawing units
  // The box of the glyphs' ink in the glyph frame: x along the run from `start`, y above the
  // baseline, both in drawing units and before slant and mirroring. No ink (only spaces):
  // `ink` is false and the box is meaningless.
  bool ink = false;
  double inkLeft = 0.0;
  double inkRight = 0.0;
  double inkBottom = 0.0;
  double inkTop = 0.0;
  TextAlignment alignment = TextAlignment::kLeft;
  Vec2 anchor;  // the baseline point the alignment refers to: start, middle or end
  const fonts::Face* face = nullptr;  // never nullptr in a laid-out line
};

// The baseline run of a TEXT/ATTRIB/ATTDEF: one line (none for empty text). Aligned (72 = 3)
// text scales its height and fit (72 = 5) text its width factor so the pen advance spans the
// two alignment points; both take their rotation from them. Other justifications anchor at the
// alignment point (insert when 72 = 73 = 0 or when there is no alignment point) by the pen
// advance; bottom alignment raises the baseline by the face's descent. Offsets are taken in the
// glyph frame: a vertical offset follows the oblique slant, and backward and upside-down text
// mirror the whole layout about the anchor.
std::vector<TextLine> LayoutText(const TextShape& text);

// The runs of an MTEXT, line by line top to bottom: lines from \P and from wrapping words at the
// reference width by their pen advances (a word longer than the width overflows on its own
// line), placed by the attachment point 1..9, baselines kMTextLineSpacing × height ×
// lineSpacingFactor apart, inline \f \F \H \W \Q changes kept (one run per format), stacked
// fractions as two runs of kStackScale × height above and below the middle of the line.
std::vector<TextLine> LayoutText(const MTextShape& text);

// The corners of a run's ink box (bottom start, bottom end, top end, top start), slanted and
// mirrored into the world; empty for a run without ink. Used for extents and window tests.
std::vector<Vec2> TextLineCorners(const TextLine& line);

// MTEXT contents without inline codes: \P and \N -> newline, \~ -> space, \\ \{ \} literals,
// {…} groups dropped, \f…; \F…; \H…; \W…; \Q…; \T…; \A…; \C…; \c…; \p…; removed, \L\l\O\o\K\k
// removed, \Sa^b; \Sa/b; \Sa#b; -> "a/b", \X -> newline, ^I -> tab, ^J -> newline. An unknown
// code keeps its letter, as the host shows it.
std::string MTextPlainText(std::string_view raw);

// A piece of MTEXT with constant format, as the inline codes leave it.
struct MTextRun {
  std::string text;                   // plain UTF-8; empty for a paragraph break; "a/b" for a stack
  double height = 1.0;                // absolute height after \H
  double widthFactor = 1.0;           // after \W
  double oblique = 0.0;               // degrees, after \Q
  const fonts::Face* face = nullptr;  // after \f or \F; nullptr for the entity's own font
  bool paragraphBreak = false;
  // A stacked fraction (\S): its two parts and how they stand ('/' over a bar, '^' without
  // one, '#' diagonally side by side).
  bool stacked = false;
  std::string numerator;
  std::string denominator;
  char stackKind = '/';
};

// The runs of raw MTEXT contents at base height `height`. \H2.5; sets an absolute height,
// \H0.8x; scales the current one; groups restore the format at their closing brace. \fFamily|b1|i0;
// resolves a TrueType family with its bold and italic flags, \Ffile; a font file, through the
// shared font library (substitutes reported as for styles).
std::vector<MTextRun> ParseMTextRuns(std::string_view raw, double height);

}  // namespace korvelin::engine::geometry
