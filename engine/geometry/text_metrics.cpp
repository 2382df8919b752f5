#include "engine/geometry/text_metrics.h"

#include "core/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/geometry/curve_math.h"

namespace korvelin::engine::geometry {

using namespace detail;

namespace {

// Advances per unit of height, from the widths of a common sans-serif face.
constexpr double kNarrow = 0.278;      // i j l I . , : ; ! | '
constexpr double kSemiNarrow = 0.333;  // f r t ( ) [ ] - / \ " and space
constexpr double kTypical = 0.556;     // most lower-case letters and all digits
constexpr double kCapital = 0.667;     // most capitals
constexpr double kWide = 0.833;        // m w M W % @
constexpr double kFullWidth = 1.0;     // East Asian full-width characters
constexpr double kFallback = 0.6;      // anything else
constexpr double kTab = 4.0 * kSemiNarrow;

bool IsFullWidth(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

constexpr std::string_view kNarrowChars = "ijlI.,:;!|'`";
constexpr std::string_view kSemiNarrowChars = "frt()[]{}-/\\\" ";
constexpr std::string_view kWideChars = "mwMW%@";

}  // namespace

double CharacterAdvance(char32_t c) {
  if (c == '\t') return kTab;
  if (c < 0x80) {
    const char ch = static_cast<char>(c);
    if (kNarrowChars.find(ch) != std::string_view::npos) return kNarrow;
    if (kSemiNarrowChars.find(ch) != std::string_view::npos) return kSemiNarrow;
    if (kWideChars.find(ch) != std::string_view::npos) return kWide;
    if (ch >= 'A' && ch <= 'Z') return kCapital;
    if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) return kTypical;
    return kFallback;
  }
  if (c == 0x00A0) return kSemiNarrow;                             // no-break space
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return kCapital;  // accented capitals
  if (c >= 0x00DF && c <= 0x00FF && c != 0x00F7) return kTypical;  // accented lower case
  if ((c >= 0x0391 && c <= 0x03A9) || (c >= 0x0410 && c <= 0x042F)) return kCapital;
  if ((c >= 0x03B1 && c <= 0x03C9) || (c >= 0x0430 && c <= 0x044F)) return kTypical;
  if (IsFullWidth(c)) return kFullWidth;
  return kFallback;
}

double TextAdvance(std::string_view text, double height, double widthFactor) {
  double units = 0.0;
  for (std::size_t pos = 0; pos < text.size();) units += CharacterAdvance(utf8::Next(text, pos));
  return units * height * widthFactor;
}

bool HasDescender(std::string_view text) {
  return text.find_first_of("gjpqy") != std::string_view::npos;
}

std::vector<Vec2> TextLineCorners(const TextLine& line) {
  // Glyph frame -> world: start + R(rotation)·(σx·(gx + gy·tan(oblique)), σy·gy), with gx along
  // the run in drawing units and gy the height above the baseline.
  const double bottom = HasDescender(line.text) ? -kDescentRatio * line.height : 0.0;
  const double top = line.height;
  const double slant = std::tan(Radians(line.oblique));
  const double sx = line.backward ? -1.0 : 1.0;
  const double sy = line.upsideDown ? -1.0 : 1.0;
  const Vec2 ex = FromAngle(Radians(line.rotation));
  const Vec2 ey = Perp(ex);
  std::vector<Vec2> corners;
  corners.reserve(4);
  const double gxs[4] = {0.0, line.advance, line.advance, 0.0};
  const double gys[4] = {bottom, bottom, top, top};
  for (int k = 0; k < 4; ++k) {
    const double lx = sx * (gxs[k] + gys[k] * slant);
    const double ly = sy * gys[k];
    corners.push_back(line.start + ex * lx + ey * ly);
  }
  return corners;
}

std::vector<TextLine> LayoutText(const TextShape& text) {
  std::vector<TextLine> lines;
  if (text.text.empty()) return lines;
  TextLine line;
  line.text = text.text;
  line.height = text.height;
  line.widthFactor = text.widthFactor;
  line.rotation = text.rotation;
  line.oblique = text.oblique;
  line.backward = text.backward;
  line.upsideDown = text.upsideDown;
  const int hj = text.horizontalJustification;
  const int vj = text.verticalJustification;
  const double natural = TextAdvance(text.text, text.height, text.widthFactor);

  if ((hj == 3 || hj == 5) && text.hasAlignPoint) {
    // Aligned and fit text span the baseline from the insert to the alignment point.
    const Vec2 p1 = XY(text.insert);
    const Vec2 p2 = XY(text.alignPoint);
    const Vec2 dir = p2 - p1;
    const double span = Length(dir);
    if (span > 0.0) line.rotation = Degrees(std::atan2(dir.y, dir.x));
    if (span > 0.0 && natural > 0.0) {
      const double factor = span / natural;
      if (hj == 3) {
        line.height = text.height * factor;
      } else {
        line.widthFactor = text.widthFactor * factor;
      }
    }
    line.advance = span > 0.0 ? span : natural;
    line.start = text.backward ? p2 : p1;
    line.anchor = line.start;
    lines.push_back(std::move(line));
    return lines;
  }

  line.advance = natural;
  const bool atInsert = (hj == 0 && vj == 0) || !text.hasAlignPoint;
  const Vec2 anchor = atInsert ? XY(text.insert) : XY(text.alignPoint);
  double x0 = 0.0;
  switch (hj) {
    case 1:
    case 4:
      x0 = -0.5 * natural;
      line.alignment = TextAlign::kCenter;
      break;
    case 2:
      x0 = -natural;
      line.alignment = TextAlign::kRight;
      break;
    default:
      break;
  }
  double y0 = 0.0;
  if (hj == 4) {
    y0 = -0.5 * text.height;  // "middle" centres on both axes
  } else if (vj == 1) {
    y0 = kDescentRatio * text.height;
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
  line.start = anchor + ex * (sx * (x0 + y0 * slant)) + ey * (sy * y0);
  line.anchor = anchor + ex * (sx * y0 * slant) + ey * (sy * y0);
  lines.push_back(std::move(line));
  return lines;
}

namespace {

struct Format {
  double height = 1.0;
  double widthFactor = 1.0;
  double oblique = 0.0;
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

// The text of a stacking code's argument: "a^b", "a/b" and "a#b" all read "a/b".
std::string StackedText(std::string_view arg) {
  std::string out;
  bool separated = false;
  for (std::size_t i = 0; i < arg.size(); ++i) {
    const char ch = arg[i];
    if (ch == '\\' && i + 1 < arg.size()) {
      out += arg[++i];
    } else if (!separated && (ch == '^' || ch == '/' || ch == '#')) {
      out += '/';
      separated = true;
    } else {
      out += ch;
    }
  }
  return out;
}

class RunBuilder {
 public:
  explicit RunBuilder(double height) { format_.height = height; }

  Format& format() { return format_; }
  void Text(std::string_view s) {
    if (s.empty()) return;
    if (runs_.empty() || runs_.back().paragraphBreak || !Same(runs_.back())) {
      runs_.push_back({std::string(), format_.height, format_.widthFactor, format_.oblique, false});
    }
    runs_.back().text += s;
  }
  void Break() {
    runs_.push_back({std::string(), format_.height, format_.widthFactor, format_.oblique, true});
  }
  std::vector<MTextRun> Take() { return std::move(runs_); }

 private:
  bool Same(const MTextRun& run) const {
    return run.height == format_.height && run.widthFactor == format_.widthFactor &&
           run.oblique == format_.oblique;
  }
  Format format_;
  std::vector<MTextRun> runs_;
};

}  // namespace

std::vector<MTextRun> ParseMTextRuns(std::string_view raw, double height) {
  RunBuilder builder(height);
  std::vector<Format> groups;  // bounded by the number of '{' in raw
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const char ch = raw[pos];
    if (ch == '{') {
      groups.push_back(builder.format());
      ++pos;
    } else if (ch == '}') {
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
          builder.Text(StackedText(ReadArgument(raw, pos)));
          break;
        case 'f':
        case 'F':
        case 'T':
        case 'A':
        case 'C':
        case 'c':
        case 'p':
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
      const std::size_t next = raw.find_first_of("{}^\\", pos + 1);
      const std::size_t end = next == std::string_view::npos ? raw.size() : next;
      builder.Text(raw.substr(pos, end - pos));
      pos = end;
    }
  }
  return builder.Take();
}

std::string MTextPlainText(std::string_view raw) {
  std::string out;
  for (const MTextRun& run : ParseMTextRuns(raw, 1.0)) {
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
  Format format;
  double advance = 0.0;
};

struct Line {
  std::vector<Piece> pieces;
  double width = 0.0;
  double height = 0.0;  // largest run height; the base height for an empty line
};

void AppendPiece(Line& line, std::string_view text, const Format& format, double advance) {
  if (!line.pieces.empty()) {
    Piece& last = line.pieces.back();
    if (last.format.height == format.height && last.format.widthFactor == format.widthFactor &&
        last.format.oblique == format.oblique) {
      last.text += text;
      last.advance += advance;
      line.width += advance;
      return;
    }
  }
  line.pieces.push_back({std::string(text), format, advance});
  line.width += advance;
}

// Breaks the runs into lines at paragraph breaks and, when width > 0, between words.
std::vector<Line> BreakLines(const std::vector<MTextRun>& runs, double width) {
  std::vector<Line> lines(1);
  // Spaces wait until the next word shows whether it fits on the line.
  std::vector<Piece> pendingSpaces;
  bool lineHasWord = false;
  auto flushSpaces = [&](Line& line) {
    for (const Piece& p : pendingSpaces) AppendPiece(line, p.text, p.format, p.advance);
    pendingSpaces.clear();
  };
  for (const MTextRun& run : runs) {
    if (run.paragraphBreak) {
      flushSpaces(lines.back());
      lines.emplace_back();
      lineHasWord = false;
      continue;
    }
    const Format format{run.height, run.widthFactor, run.oblique};
    std::string_view rest = run.text;
    while (!rest.empty()) {
      const bool space = rest.front() == ' ';
      const std::size_t end = space ? rest.find_first_not_of(' ') : rest.find(' ');
      const std::string_view token = rest.substr(0, end);
      rest.remove_prefix(token.size());
      const double advance = TextAdvance(token, format.height, format.widthFactor);
      if (space) {
        pendingSpaces.push_back({std::string(token), format, advance});
        continue;
      }
      double spaces = 0.0;
      for (const Piece& p : pendingSpaces) spaces += p.advance;
      Line& current = lines.back();
      const double tolerance = 1e-9 * std::max(1.0, width);
      if (width > 0.0 && lineHasWord && current.width + spaces + advance > width + tolerance) {
        pendingSpaces.clear();  // a wrapped line drops the spaces at the break
        lines.emplace_back();
      } else {
        flushSpaces(current);
      }
      AppendPiece(lines.back(), token, format, advance);
      lineHasWord = true;
    }
  }
  flushSpaces(lines.back());
  return lines;
}

}  // namespace

std::vector<TextLine> LayoutText(const MTextShape& text) {
  std::vector<Line> lines = BreakLines(ParseMTextRuns(text.text, text.height), text.referenceWidth);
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
    baselines[i] =
        i == 0 ? -lines[0].height
               : baselines[i - 1] - spacing * std::max(lines[i - 1].height, lines[i].height);
  }
  const double bottom = baselines.back() - kDescentRatio * lines.back().height;
  const int attachment = std::clamp(text.attachment, 1, 9);
  const int row = (attachment - 1) / 3;     // 0 top, 1 middle, 2 bottom
  const int column = (attachment - 1) % 3;  // 0 left, 1 centre, 2 right
  const double shiftY = row == 0 ? 0.0 : row == 1 ? -0.5 * bottom : -bottom;
  const Vec2 ex = FromAngle(Radians(text.rotation));
  const Vec2 ey = Perp(ex);
  const Vec2 origin = XY(text.insert);
  const TextAlign align = column == 0   ? TextAlign::kLeft
                          : column == 1 ? TextAlign::kCenter
                                        : TextAlign::kRight;

  std::vector<TextLine> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const double y = baselines[i] + shiftY;
    double x = column == 0 ? 0.0 : column == 1 ? -0.5 * line.width : -line.width;
    const Vec2 anchor = origin + ey * y;  // the attachment column's x is the insert's
    for (const Piece& piece : line.pieces) {
      TextLine run;
      run.text = piece.text;
      run.start = origin + ex * x + ey * y;
      run.height = piece.format.height;
      run.widthFactor = piece.format.widthFactor;
      run.rotation = text.rotation;
      run.oblique = piece.format.oblique;
      run.advance = piece.advance;
      if (line.pieces.size() == 1) {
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
