// The character-width model and the layout of single-line (TEXT) and multi-line (MTEXT) text.
//
// The engine has no fonts. It measures text with a fixed model of a typical sans-serif font
// (docs/text-metrics.md gives the table and the reasoning): every character has an advance in
// units of the text height, scaled by the width factor; the cap height equals the text height;
// lower-case descenders reach kDescentRatio × height below the baseline. The layout places text
// the way the CAD host's justification rules do, so extents and window selection agree with the
// host to within the model's error; it is not a renderer and ignores kerning, tracking, tabs'
// stops and font files. Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry/shapes.h"

namespace korvelin::engine::geometry {

// How far below the baseline descenders (g j p q y and the like) reach, per unit of height.
inline constexpr double kDescentRatio = 0.2;
// Distance between MTEXT baselines per unit of height at line-spacing factor 1.
inline constexpr double kMTextLineSpacing = 5.0 / 3.0;

// The advance of one code point per unit of height at width factor 1: narrow letters and
// punctuation (i l . , ...) 0.278, f r t, brackets and the space 0.333, other lower-case letters
// and digits 0.556, capitals 0.667, m w M W % @ 0.833, East Asian full-width 1.0, a tab four
// spaces, any other code point 0.6 (docs/text-metrics.md has the full table).
double CharacterAdvance(char32_t codePoint);

// The advance of UTF-8 `text` in drawing units; a malformed byte counts as one fallback (0.6)
// character, so measuring never fails.
double TextAdvance(std::string_view text, double height, double widthFactor);

// True when `text` holds a character that reaches below the baseline.
bool HasDescender(std::string_view text);

enum class TextAlign { kLeft, kCenter, kRight };

// One run of text on one baseline, ready for a back end to draw with its own font.
struct TextLine {
  std::string text;     // plain UTF-8, no format codes
  Vec2 start;           // the glyph frame's origin on the baseline (the first character's left
                        // edge unless `backward`, which mirrors the run about `start`)
  double height = 1.0;  // cap height in drawing units
  double widthFactor = 1.0;
  double rotation = 0.0;  // degrees, direction of the baseline
  double oblique = 0.0;   // degrees, slant of upright strokes
  bool backward = false;
  bool upsideDown = false;
  double advance = 0.0;  // run length along the baseline in drawing units (model widths)
  TextAlign alignment = TextAlign::kLeft;
  Vec2 anchor;  // the baseline point the alignment refers to: start, middle or end
};

// The baseline run of a TEXT/ATTRIB/ATTDEF: one line (none for empty text). Aligned (72 = 3)
// text scales its height and fit (72 = 5) text its width factor so the run spans the two
// alignment points; both take their rotation from them. Other justifications anchor at the
// alignment point (insert when 72 = 73 = 0 or when there is no alignment point). Offsets are
// taken in the glyph frame: a vertical offset follows the oblique slant, and backward and
// upside-down text mirror the whole layout about the anchor.
std::vector<TextLine> LayoutText(const TextShape& text);

// The runs of an MTEXT, line by line top to bottom: lines from \P and from wrapping words at the
// reference width (a word longer than the width overflows on its own line), placed by the
// attachment point 1..9, baselines kMTextLineSpacing × height × lineSpacingFactor apart, inline
// \H \W \Q changes kept (a line with several heights gives one run per height).
std::vector<TextLine> LayoutText(const MTextShape& text);

// The corners of a run's glyph box (baseline start, end, top end, top start) with descent when
// the run has descenders; used for extents and window tests.
std::vector<Vec2> TextLineCorners(const TextLine& line);

// MTEXT contents without inline codes: \P and \N -> newline, \~ -> space, \\ \{ \} literals,
// {…} groups dropped, \f…; \F…; \H…; \W…; \Q…; \T…; \A…; \C…; \c…; \p…; removed, \L\l\O\o\K\k
// removed, \Sa^b; \Sa/b; \Sa#b; -> "a/b", \X -> newline, ^I -> tab, ^J -> newline. An unknown
// code keeps its letter, as the host shows it.
std::string MTextPlainText(std::string_view raw);

// A piece of MTEXT with constant format, as the inline codes leave it.
struct MTextRun {
  std::string text;          // plain UTF-8; empty for a paragraph break
  double height = 1.0;       // absolute height after \H
  double widthFactor = 1.0;  // after \W
  double oblique = 0.0;      // degrees, after \Q
  bool paragraphBreak = false;
};

// The runs of raw MTEXT contents at base height `height`. \H2.5; sets an absolute height,
// \H0.8x; scales the current one; groups restore the format at their closing brace.
std::vector<MTextRun> ParseMTextRuns(std::string_view raw, double height);

}  // namespace korvelin::engine::geometry
