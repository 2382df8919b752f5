/*
 * Turns single-line and multi-line text into placed runs, each with a start point, a face and an
 * ink box. Single-line text is measured and set directly from its justification. Multi-line text
 * is first parsed from its inline codes into formatted runs, then broken into lines of measured
 * pieces, then placed by line heights and attachment. Both paths scale face metrics to drawing
 * units and store the ink box in the glyph frame, which the corner computation maps to world
 * coordinates. Faces are held by pointer, and stacked pieces point back into the parsed runs, so
 * those runs must stay in place until layout ends.
 */
#include "engine/geometry/text_metrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/fonts/face.h"
#include "engine/fonts/font_library.h"
#include "engine/geometry/curve_math.h"

namespace korvelin::engine::geometry {

using namespace detail;

namespace {

// A run measured at its height and width factor, in drawing units.
struct Measured {
  double advance = 0.0;
  bool ink = false;
  double left = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  double top = 0.0;
};

// The face's metrics are per unit of height, so the width factor scales x only. At height 2 and
// factor 0.5, an advance of 3 becomes 3 while a top of 1 becomes 2.
Measured Measure(const fonts::Face& face, std::string_view text, double height,
                 double widthFactor) {
  const fonts::RunMetrics m = face.Measure(text);
  const double sx = height * widthFactor;
  return {m.advance * sx, m.ink, m.minX * sx, m.maxX * sx, m.minY * height, m.maxY * height};
}

void SetInk(TextLine& line, const Measured& m, double dx = 0.0) {
  line.advance = m.advance;
  line.ink = m.ink;
  line.inkLeft = m.left + dx;
  line.inkRight = m.right + dx;
  line.inkBottom = m.bottom;
  line.inkTop = m.top;
}

}  // namespace

// The result is a reference, and callers store its address in the lines they return, so a face
// passed in must outlive those lines.
const fonts::Face& FaceOrStandard(const fonts::Face* font) {
  return font != nullptr ? *font : fonts::FontLibrary::Shared().Standard();
}

double TextAdvance(std::string_view text, double height, double widthFactor,
                   const fonts::Face* font) {
  return FaceOrStandard(font).Measure(text).advance * height * widthFactor;
}

// Returns the ink box's corners as bottom left, bottom right, top right, top left in the glyph
// frame, or nothing when the run has no ink. Mirroring along one axis reverses the winding in the
// world, so callers can't rely on a counterclockwise order.
std::vector<Vec2> TextLineCorners(const TextLine& line) {
  // Glyph frame -> world: start + R(rotation)·(σx·(gx + gy·tan(oblique)), σy·gy), with gx along
  // the run in drawing units and gy the height above the baseline.
  std::vector<Vec2> corners;
  if (!line.ink) return corners;
  const double slant = std::tan(Radians(line.oblique));
  const double sx = line.backward ? -1.0 : 1.0;
  const double sy = line.upsideDown ? -1.0 : 1.0;
  const Vec2 ex = FromAngle(Radians(line.rotation));
  const Vec2 ey = Perp(ex);
  corners.reserve(4);
  const double gxs[4] = {line.inkLeft, line.inkRight, line.inkRight, line.inkLeft};
  const double gys[4] = {line.inkBottom, line.inkBottom, line.inkTop, line.inkTop};
  for (int k = 0; k < 4; ++k) {
    // The slant is added before the mirror sign, so backward text leans the other way too. With an
    // oblique angle of 45 degrees, a corner at height 2 moves 2 along the run, or -2 when
    // backward.
    const double lx = sx * (gxs[k] + gys[k] * slant);
    const double ly = sy * gys[k];
    corners.push_back(line.start + ex * lx + ey * ly);
  }
  return corners;
}

std::vector<TextLine> LayoutText(const TextShape& text) {
  std::vector<TextLine> lines;
  if (text.text.empty()) return lines;
  const fonts::Face& face = FaceOrStandard(text.font);
  TextLine line;
  line.text = text.text;
  line.height = text.height;
  line.widthFactor = text.widthFactor;
  line.rotation = text.rotation;
  line.oblique = text.oblique;
  line.backward = text.backward;
  line.upsideDown = text.upsideDown;
  line.face = &face;
  const int hj = text.horizontalJustification;
  const int vj = text.verticalJustification;
  // The advance before any fitting. It gives the stretch factor for aligned and fit text and the
  // horizontal offset for the other justifications.
  const double natural = Measure(face, text.text, text.height, text.widthFactor).advance;

  if ((hj == 3 || hj == 5) && text.hasAlignPoint) {
    // Aligned and fit text span the baseline from the insert to the alignment point.
    const Vec2 p1 = XY(text.insert);
    const Vec2 p2 = XY(text.alignPoint);
    const Vec2 dir = p2 - p1;
    const double span = Length(dir);
    // Coincident points give no direction, so the text's own rotation, height and width factor
    // then stay in force.
    if (span > 0.0) line.rotation = Degrees(std::atan2(dir.y, dir.x));
    if (span > 0.0 && natural > 0.0) {
      // The advance is proportional to height times width factor, so scaling either one by this
      // makes the run fill the span exactly. With an advance of 4 and a span of 10 the factor is
      // 2.5: aligned text of height 2 grows to 5 and keeps its proportions, fit text keeps its
      // height and gets 2.5 times the width factor.
      const double factor = span / natural;
      if (hj == 3) {
        line.height = text.height * factor;
      } else {
        line.widthFactor = text.widthFactor * factor;
      }
    }
    // Measured again because the height or width factor has just changed; the earlier measurement
    // would give an ink box of the old size.
    SetInk(line, Measure(face, text.text, line.height, line.widthFactor));
    // Backward glyphs run against the rotation direction, so they have to start at the far point
    // to cover the same span.
    line.start = text.backward ? p2 : p1;
    line.anchor = line.start;
    lines.push_back(std::move(line));
    return lines;
  }

  SetInk(line, Measure(face, text.text, text.height, text.widthFactor));
  // Without an alignment point every justification falls back to the insert, but the offsets below
  // still apply around it.
  const bool atInsert = (hj == 0 && vj == 0) || !text.hasAlignPoint;
  const Vec2 anchor = atInsert ? XY(text.insert) : XY(text.alignPoint);
  // Distance along the run from the anchor to the start of the text, before mirroring. An advance
  // of 10 gives -5 when centered and -10 when right justified.
  double x0 = 0.0;
  switch (hj) {
    case 1:
    case 4:
      x0 = -0.5 * natural;
      line.alignment = TextAlignment::kCenter;
      break;
    case 2:
      x0 = -natural;
      line.alignment = TextAlignment::kRight;
      break;
    default:
      break;
  }
  // Height of the baseline relative to the anchor. Descent() counts as a positive depth below the
  // baseline, so bottom justification lifts the baseline by it, while top justification at height
  // 3 lowers it by 3. Horizontal code 4 is tested first and so overrides the vertical one.
  double y0 = 0.0;
  if (hj == 4) {
    y0 = -0.5 * text.height;  // "middle" centers on both axes
  } else if (vj == 1) {
    y0 = face.Descent() * text.height;
  } else if (vj == 2) {
    y0 = -0.5 * text.height;
  } else if (vj == 3) {
    y0 = -text.height;
  }
  // The offsets are taken in the glyph frame (see TextLineCorners): backward and upside-down
  // text mirror the whole layout about the anchor, and a vertical offset follows the slant, so
  // the layout of a transformed text is the transformed layout.
  const double sx = text.backward ? -1.0 : 1.0;
  const double sy = text.upsideDown ? -1.0 : 1.0;
  const double slant = std::tan(Radians(text.oblique));
  const Vec2 ex = FromAngle(Radians(text.rotation));
  const Vec2 ey = Perp(ex);
  // The start and the anchor lie on the same baseline and differ only by x0 along the run. Both
  // need the same slant and mirror terms, or the justification point would drift off the text.
  line.start = anchor + ex * (sx * (x0 + y0 * slant)) + ey * (sy * y0);
  line.anchor = anchor + ex * (sx * y0 * slant) + ey * (sy * y0);
  lines.push_back(std::move(line));
  return lines;
}

namespace {

// The formatting state in force while codes are parsed, later also the key for merging
// neighbouring text. Equality compares the numbers exactly. A null face stands for the entity's
// own font until line breaking fills it in.
struct Format {
  double height = 1.0;
  double widthFactor = 1.0;
  double oblique = 0.0;
  const fonts::Face* face = nullptr;
  bool operator==(const Format&) const = default;
};

// Reads a code's argument up to its ';' (or the end) from raw[pos]; pos ends after the ';'.
std::string_view ReadArgument(std::string_view raw, std::size_t& pos) {
  const std::size_t begin = pos;
  const std::size_t semi = raw.find(';', pos);
  const std::size_t end = semi == std::string_view::npos ? raw.size() : semi;
  pos = semi == std::string_view::npos ? raw.size() : semi + 1;
  return raw.substr(begin, end - begin);
}

// Applies "2.5" (absolute) or "0.8x" (relative) to value; leaves it when the number is bad.
void ApplyScaled(std::string_view arg, double& value, bool allowNegative) {
  bool relative = false;
  if (!arg.empty() && (arg.back() == 'x' || arg.back() == 'X')) {
    relative = true;
    arg.remove_suffix(1);
  }
  double number = 0.0;
  const auto [ptr, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), number);
  if (ec != std::errc() || ptr != arg.data() + arg.size() || !std::isfinite(number)) return;
  if (!allowNegative && number <= 0.0) return;
  value = relative ? value * number : number;
}

// Splits a stacking code's argument at its first unescaped '^', '/' or '#'.
void SplitStack(std::string_view arg, MTextRun& run) {
  // The target switches once, so later separators are plain characters: "1#2/3" gives the
  // numerator "1" and the denominator "2/3". The run's text joins the parts with '/' whichever
  // separator was used.
  std::string* part = &run.numerator;
  for (std::size_t i = 0; i < arg.size(); ++i) {
    const char ch = arg[i];
    if (ch == '\\' && i + 1 < arg.size()) {
      *part += arg[++i];
    } else if (part == &run.numerator && (ch == '^' || ch == '/' || ch == '#')) {
      run.stackKind = ch;
      part = &run.denominator;
    } else {
      *part += ch;
    }
  }
  run.text = run.numerator + "/" + run.denominator;
}

// The face of an inline font change: \f takes a family ("Arial|b1|i0|c0|p34"), \F a file
// ("isocp.shx|c0"); either without a name leaves the font as it is.
const fonts::Face* InlineFace(std::string_view arg, bool file) {
  const std::size_t bar = arg.find('|');
  const std::string_view name = arg.substr(0, bar);
  if (name.empty()) return nullptr;
  fonts::FontRequest request;
  const std::size_t dot = name.rfind('.');
  // A name ending in a dot and three characters counts as a file even under \f: "arial.ttf" has 9
  // characters with the dot at 5, and 9 - 5 is 4.
  if (file || (dot != std::string_view::npos && name.size() - dot == 4)) {
    request.file = std::string(name);
  } else {
    request.family = std::string(name);
  }
  // Each pass starts on a '|' and reads the flag up to the next one. For the last flag the length
  // wraps to a huge count, which substr cuts to the end of the argument.
  for (std::size_t pos = bar; pos != std::string_view::npos && pos < arg.size();) {
    const std::size_t next = arg.find('|', pos + 1);
    const std::string_view flag = arg.substr(pos + 1, next - pos - 1);
    if (flag == "b1") request.bold = true;
    if (flag == "i1") request.italic = true;
    pos = next;
  }
  return &fonts::FontLibrary::Shared().Resolve(request, {});
}

// Collects runs while holding the current format. Start copies that format into each new run, so a
// change made through format() affects later text and leaves finished runs alone.
class RunBuilder {
 public:
  explicit RunBuilder(double height) { format_.height = height; }

  Format& format() { return format_; }
  void Text(std::string_view s) {
    if (s.empty()) return;
    // Text joins the previous run only if that is plain text in the same format. Breaks and stacks
    // stay runs of their own, since layout treats each of them as a unit.
    if (runs_.empty() || runs_.back().paragraphBreak || runs_.back().stacked ||
        !Same(runs_.back())) {
      runs_.push_back(Start());
    }
    runs_.back().text += s;
  }
  void Stack(std::string_view arg) {
    MTextRun run = Start();
    run.stacked = true;
    SplitStack(arg, run);
    runs_.push_back(std::move(run));
  }
  void Break() {
    MTextRun run = Start();
    run.paragraphBreak = true;
    runs_.push_back(std::move(run));
  }
  // Moves the runs out, so it belongs after the last piece of input has been added.
  std::vector<MTextRun> Take() { return std::move(runs_); }

 private:
  MTextRun Start() const {
    MTextRun run;
    run.height = format_.height;
    run.widthFactor = format_.widthFactor;
    run.oblique = format_.oblique;
    run.face = format_.face;
    return run;
  }
  bool Same(const MTextRun& run) const {
    return Format{run.height, run.widthFactor, run.oblique, run.face} == format_;
  }
  Format format_;
  std::vector<MTextRun> runs_;
};

// Scans the raw string once; every branch moves pos forward, which ends the loop. A '{' saves the
// current format and its '}' restores it, so changes inside a group end with the group. With
// resolveFonts false, font codes are consumed without a lookup in the font library.
std::vector<MTextRun> ParseRuns(std::string_view raw, double height, bool resolveFonts) {
  RunBuilder builder(height);
  std::vector<Format> groups;  // bounded by the number of '{' in raw
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const char ch = raw[pos];
    if (ch == '{') {
      groups.push_back(builder.format());
      ++pos;
    } else if (ch == '}') {
      // A closing brace without an opening one is dropped and leaves the format as it is.
      if (!groups.empty()) {
        builder.format() = groups.back();
        groups.pop_back();
      }
      ++pos;
    } else if (ch == '^' && pos + 1 < raw.size()) {
      const char next = raw[pos + 1];
      if (next == 'I') {
        builder.Text("\t");
      } else if (next == 'J') {
        builder.Break();
      } else if (next == ' ') {
        builder.Text("^");
      } else {
        builder.Text(raw.substr(pos, 2));
      }
      pos += 2;
    } else if (ch == '\\' && pos + 1 < raw.size()) {
      const char code = raw[pos + 1];
      pos += 2;
      switch (code) {
        case 'P':
        case 'N':
        case 'X':
          builder.Break();
          break;
        case '~':
          builder.Text(" ");
          break;
        case '\\':
        case '{':
        case '}':
          builder.Text(std::string_view(&raw[pos - 1], 1));
          break;
        case 'H':
          ApplyScaled(ReadArgument(raw, pos), builder.format().height, false);
          break;
        case 'W':
          ApplyScaled(ReadArgument(raw, pos), builder.format().widthFactor, false);
          break;
        case 'Q':
          ApplyScaled(ReadArgument(raw, pos), builder.format().oblique, true);
          break;
        case 'S':
          builder.Stack(ReadArgument(raw, pos));
          break;
        case 'f':
        case 'F': {
          // The argument is read even when fonts are not resolved; otherwise the font name would
          // show up as text.
          const std::string_view arg = ReadArgument(raw, pos);
          if (resolveFonts) {
            if (const fonts::Face* face = InlineFace(arg, code == 'F'))
              builder.format().face = face;
          }
          break;
        }
        case 'T':
        case 'A':
        case 'C':
        case 'c':
        case 'p':
          // The result is discarded on purpose: the call moves pos past an argument that would
          // otherwise be laid out as text.
          ReadArgument(raw, pos);
          break;
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
          break;
        default:
          // An unknown code shows its letter.
          builder.Text(std::string_view(&raw[pos - 1], 1));
          break;
      }
    } else {
      // Searching from pos + 1 takes at least one character, so a lone '^' or backslash at the end
      // of the string is kept as text.
      const std::size_t next = raw.find_first_of("{}^\\", pos + 1);
      const std::size_t end = next == std::string_view::npos ? raw.size() : next;
      builder.Text(raw.substr(pos, end - pos));
      pos = end;
    }
  }
  return builder.Take();
}

}  // namespace

std::vector<MTextRun> ParseMTextRuns(std::string_view raw, double height) {
  return ParseRuns(raw, height, true);
}

std::string MTextPlainText(std::string_view raw) {
  std::string out;
  // The height is arbitrary here because only the text of the runs is used. A stacked fraction
  // comes out as "1/2".
  for (const MTextRun& run : ParseRuns(raw, 1.0, false)) {
    if (run.paragraphBreak) {
      out += '\n';
    } else {
      out += run.text;
    }
  }
  return out;
}

namespace {

struct Piece {
  std::string text;
  Format format;  // its face is resolved: never nullptr
  double advance = 0.0;
  // Points into the run vector given to BreakLines, which must be neither changed nor destroyed
  // while pieces exist. Null for plain text.
  const MTextRun* stack = nullptr;  // a stacked fraction, measured as a whole
};

struct Line {
  std::vector<Piece> pieces;
  double width = 0.0;
  double height = 0.0;  // largest run height; the base height for an empty line
};

// Joins neighbouring plain pieces of equal format, so the words and spaces of a uniform line end
// up as one piece and one output run. Stacks are kept apart because their two parts are placed
// separately.
void AppendPiece(Line& line, Piece piece) {
  line.width += piece.advance;
  if (!line.pieces.empty() && piece.stack == nullptr && line.pieces.back().stack == nullptr &&
      line.pieces.back().format == piece.format) {
    line.pieces.back().text += piece.text;
    line.pieces.back().advance += piece.advance;
    return;
  }
  line.pieces.push_back(std::move(piece));
}

// The parts of a stack: where each starts along the line and its baseline above the line's.
struct StackPart {
  const std::string* text;
  double x;
  double baseline;
};

// Used twice: with null parts for the width during line breaking, then with parts during
// placement. At height 10 the baselines sit at 6 and -3. For '#' the parts stand side by side with
// a slash's width between them; otherwise the narrower is centered, so widths 3 and 5 give 5 with
// the numerator at 1.
double StackWidth(const MTextRun& run, const Format& format, std::vector<StackPart>* parts) {
  const double h = format.height * kStackScale;
  const fonts::Face& face = *format.face;
  const double wn = Measure(face, run.numerator, h, format.widthFactor).advance;
  const double wd = Measure(face, run.denominator, h, format.widthFactor).advance;
  // The parts stand 0.2 × height apart about the middle of the capitals.
  const double up = 0.6 * format.height;
  const double down = -0.3 * format.height;
  if (run.stackKind == '#') {
    const double slash = Measure(face, "/", h, format.widthFactor).advance;
    if (parts != nullptr) {
      *parts = {{&run.numerator, 0.0, up}, {&run.denominator, wn + slash, down}};
    }
    return wn + slash + wd;
  }
  const double width = std::max(wn, wd);
  if (parts != nullptr) {
    *parts = {{&run.numerator, 0.5 * (width - wn), up},
              {&run.denominator, 0.5 * (width - wd), down}};
  }
  return width;
}

// Breaks the runs into lines at paragraph breaks and, when width > 0, between words.
std::vector<Line> BreakLines(const std::vector<MTextRun>& runs, double width,
                             const fonts::Face& entityFace) {
  // Starting with one line keeps lines.back() valid throughout and gives empty text a single empty
  // line.
  std::vector<Line> lines(1);
  // Spaces wait until the next word shows whether it fits on the line.
  std::vector<Piece> pendingSpaces;
  // Guards the first word of a line: it is placed even when wider than the limit, since wrapping
  // it would only leave an empty line behind.
  bool lineHasWord = false;
  auto flushSpaces = [&](Line& line) {
    for (Piece& p : pendingSpaces) AppendPiece(line, std::move(p));
    pendingSpaces.clear();
  };
  auto place = [&](Piece piece) {
    double spaces = 0.0;
    for (const Piece& p : pendingSpaces) spaces += p.advance;
    Line& current = lines.back();
    const double tolerance = 1e-9 * std::max(1.0, width);
    // With width 10, a line at 6, one space of 1 and a word of 4 make 11, so the word wraps. The
    // small tolerance keeps rounding in the summed advances from wrapping a word that fits
    // exactly.
    if (width > 0.0 && lineHasWord && current.width + spaces + piece.advance > width + tolerance) {
      pendingSpaces.clear();  // a wrapped line drops the spaces at the break
      lines.emplace_back();
    } else {
      flushSpaces(current);
    }
    // Takes lines.back() afresh because emplace_back may have moved the lines, leaving `current`
    // dangling.
    AppendPiece(lines.back(), std::move(piece));
    lineHasWord = true;
  };
  for (const MTextRun& run : runs) {
    if (run.paragraphBreak) {
      // Spaces before an explicit break are kept and count towards the line's width, unlike those
      // at a wrap.
      flushSpaces(lines.back());
      lines.emplace_back();
      lineHasWord = false;
      continue;
    }
    const Format format{run.height, run.widthFactor, run.oblique,
                        run.face != nullptr ? run.face : &entityFace};
    if (run.stacked) {
      place(Piece{run.text, format, StackWidth(run, format, nullptr), &run});
      continue;
    }
    std::string_view rest = run.text;
    while (!rest.empty()) {
      const bool space = rest.front() == ' ';
      const std::size_t end = space ? rest.find_first_not_of(' ') : rest.find(' ');
      const std::string_view token = rest.substr(0, end);
      // Uses the token's size rather than `end`, which is npos when the token reaches the end of
      // the run.
      rest.remove_prefix(token.size());
      const double advance =
          Measure(*format.face, token, format.height, format.widthFactor).advance;
      if (space) {
        pendingSpaces.push_back({std::string(token), format, advance, nullptr});
        continue;
      }
      place(Piece{std::string(token), format, advance, nullptr});
    }
  }
  flushSpaces(lines.back());
  return lines;
}

}  // namespace

// Parses, breaks and places the block in that order. Positions are first computed with y = 0 at
// the top of the first line and then shifted by the attachment. An empty line yields no output but
// still takes up height.
std::vector<TextLine> LayoutText(const MTextShape& text) {
  const fonts::Face& entityFace = FaceOrStandard(text.font);
  const std::vector<MTextRun> runs = ParseMTextRuns(text.text, text.height);
  std::vector<Line> lines = BreakLines(runs, text.referenceWidth, entityFace);
  for (Line& line : lines) {
    line.height = 0.0;
    for (const Piece& p : line.pieces) line.height = std::max(line.height, p.format.height);
    if (line.height <= 0.0) line.height = text.height;
  }
  // Baselines from the top of the first line down.
  const double factor = text.lineSpacingFactor > 0.0 ? text.lineSpacingFactor : 1.0;
  const double spacing = kMTextLineSpacing * factor;
  std::vector<double> baselines(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The first baseline lies one line height below the top. Each later step uses the taller of
    // the two adjoining lines, so a line of height 2 followed by one of height 5 is spaced as for
    // 5.
    baselines[i] =
        i == 0 ? -lines[0].height
               : baselines[i - 1] - spacing * std::max(lines[i - 1].height, lines[i].height);
  }
  const Line& last = lines.back();
  const fonts::Face& lastFace = last.pieces.empty() ? entityFace : *last.pieces.front().format.face;
  // The block's lower edge, negative because y runs down from the top. The descent comes from the
  // face of the last line's first piece.
  const double bottom = baselines.back() - lastFace.Descent() * last.height;
  // Out-of-range values are pulled to 1 or 9 before being split into row and column; 5 gives row 1
  // and column 1, the middle center.
  const int attachment = std::clamp(text.attachment, 1, 9);
  const int row = (attachment - 1) / 3;     // 0 top, 1 middle, 2 bottom
  const int column = (attachment - 1) % 3;  // 0 left, 1 center, 2 right
  // Raises the block so that the chosen row lands on the insert. With a bottom of -12 the shift is
  // 6 for the middle and 12 for the bottom.
  const double shiftY = row == 0 ? 0.0 : row == 1 ? -0.5 * bottom : -bottom;
  // A mirrored block keeps its reading direction and turns its y axis over: each run is then
  // upside down in the glyph frame.
  const Vec2 ex = FromAngle(Radians(text.rotation));
  const Vec2 ey = Perp(ex) * (text.mirrored ? -1.0 : 1.0);
  const Vec2 origin = XY(text.insert);
  const TextAlignment align = column == 0   ? TextAlignment::kLeft
                              : column == 1 ? TextAlignment::kCenter
                                            : TextAlignment::kRight;

  std::vector<TextLine> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const double y = baselines[i] + shiftY;
    double x = column == 0 ? 0.0 : column == 1 ? -0.5 * line.width : -line.width;
    const Vec2 anchor = origin + ey * y;  // the attachment column's x is the insert's
    // A line made of one plain piece keeps its alignment and is anchored at the attachment column.
    // Several pieces can't share that anchor, so each is anchored at its own start.
    const bool single = line.pieces.size() == 1 && line.pieces.front().stack == nullptr;
    for (const Piece& piece : line.pieces) {
      TextLine run;
      run.rotation = text.rotation;
      run.upsideDown = text.mirrored;
      run.oblique = piece.format.oblique;
      run.widthFactor = piece.format.widthFactor;
      run.face = piece.format.face;
      if (piece.stack != nullptr) {
        std::vector<StackPart> parts;
        // Repeats the measurement made during line breaking with the same format, so the parts fit
        // within the advance reserved for the piece.
        StackWidth(*piece.stack, piece.format, &parts);
        for (const StackPart& part : parts) {
          TextLine half = run;
          half.text = *part.text;
          half.height = piece.format.height * kStackScale;
          half.start = origin + ex * (x + part.x) + ey * (y + part.baseline);
          half.anchor = half.start;
          SetInk(half, Measure(*run.face, half.text, half.height, half.widthFactor));
          // A stack may lack one of its parts; the empty one gives no line, while the other keeps
          // its place.
          if (!half.text.empty()) out.push_back(std::move(half));
        }
        x += piece.advance;
        continue;
      }
      run.text = piece.text;
      run.start = origin + ex * x + ey * y;
      run.height = piece.format.height;
      SetInk(run, Measure(*run.face, run.text, run.height, run.widthFactor));
      if (single) {
        run.alignment = align;
        run.anchor = anchor;
      } else {
        run.anchor = run.start;
      }
      x += piece.advance;
      out.push_back(std::move(run));
    }
  }
  return out;
}

}  // namespace korvelin::engine::geometry
