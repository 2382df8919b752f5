/*
 * Parses plain-text W2D streams into lists of primitives, and unpacks the ZIP-based package that
 * holds such streams. The parser moves one cursor forward through the text and picks a handler by
 * whether an opcode opens with a parenthesis. State opcodes change the current colour, layer, font
 * and switches; geometry opcodes copy that state into the primitive they append, so stream order
 * decides how an item looks. The package side goes from the end record to the central directory
 * and on to each local header, comparing them before it unpacks the data. The two halves share no
 * state, and a failed check throws PlotError with a byte offset.
 */
#include "engine/plot/w2d_reader.h"

#include <zlib.h>

#include <charconv>

#include "engine/plot/plot_error.h"
#include "engine/plot/utf8.h"
#include "engine/plot/w2d_writer.h"

namespace korvelin::engine::plot {

namespace {

// An object serves one Parse call, which moves the page out. The number and string readers, Open
// and Close skip leading blanks; Expect and Word match exactly at the cursor.
class W2dParser {
 public:
  // Keeps only a view, so the stream's bytes must outlive the parser.
  explicit W2dParser(std::string_view text) : text_(text) {}

  W2dPage Parse() {
    SkipBlanks();
    Expect("(W2D V06.00)");
    bool ended = false;
    // Every pass consumes at least one byte, so the stream's length bounds the loop.
    while (true) {
      SkipBlanks();
      if (pos_ >= text_.size()) break;
      // Remembered so that an unknown opcode is reported at its first byte, not after its name.
      const std::size_t before = pos_;
      const char c = text_[pos_];
      if (c == '(') {
        ++pos_;
        const std::string name = Word();
        if (name == "EndOfDWF") {
          Close();
          ended = true;
          SkipBlanks();
          // Only blanks may follow the end mark. Text that runs out before the mark leaves the
          // loop with ended still false and fails below.
          if (pos_ != text_.size()) Fail("nothing after (EndOfDWF)");
          break;
        }
        Extended(name, before);
      } else {
        ++pos_;
        Single(c, before);
      }
    }
    if (!ended) Fail("(EndOfDWF) at the end of the stream");
    // page_ is a member, so without the move the return would copy it.
    return std::move(page_);
  }

 private:
  [[noreturn]] void Fail(const std::string& expected) const { FailAt(pos_, expected); }
  [[noreturn]] void FailAt(std::size_t offset, const std::string& expected) const {
    throw PlotError("W2D stream, byte offset " + std::to_string(offset) + ": expected " + expected);
  }

  bool AtEnd() const { return pos_ >= text_.size(); }

  void SkipBlanks() {
    while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' ||
                        text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  // Skips no blanks, so a comma checked this way must touch the number before it. substr shortens
  // its result at the end of the text, so a literal cut short fails to match.
  void Expect(std::string_view literal) {
    if (text_.substr(pos_, literal.size()) != literal) {
      std::string expected = "\"";
      expected.append(literal);
      expected += '"';
      Fail(expected);
    }
    pos_ += literal.size();
  }

  std::string Word() {
    const std::size_t begin = pos_;
    // Letters, then letters and digits ("Group4PNGImage").
    while (!AtEnd() && ((text_[pos_] >= 'A' && text_[pos_] <= 'Z') ||
                        (text_[pos_] >= 'a' && text_[pos_] <= 'z') ||
                        (pos_ > begin && text_[pos_] >= '0' && text_[pos_] <= '9'))) {
      ++pos_;
    }
    if (pos_ == begin) Fail("an opcode name");
    return std::string(text_.substr(begin, pos_ - begin));
  }

  void Close() {
    SkipBlanks();
    if (AtEnd() || text_[pos_] != ')') Fail("')'");
    ++pos_;
  }

  void Open() {
    SkipBlanks();
    if (AtEnd() || text_[pos_] != '(') Fail("'('");
    ++pos_;
  }

  // from_chars takes a minus sign but no plus sign, and a value too large for 64 bits fails here
  // too. Narrower limits are left to Bounded and Count.
  std::int64_t Integer() {
    SkipBlanks();
    std::int64_t value = 0;
    const char* first = text_.data() + pos_;
    const char* last = text_.data() + text_.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr == first) Fail("an integer");
    pos_ += static_cast<std::size_t>(result.ptr - first);
    return value;
  }

  std::int64_t Bounded(std::int64_t low, std::int64_t high, const char* what) {
    SkipBlanks();
    // Taken after the blanks, so a range error points at the number's first character rather than
    // past it.
    const std::size_t at = pos_;
    const std::int64_t value = Integer();
    if (value < low || value > high) {
      FailAt(at,
             std::string(what) + " from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
  }

  // A count of items that each take at least `minBytes` bytes of the rest of the stream.
  std::size_t Count(std::size_t minBytes, const char* what) {
    SkipBlanks();
    const std::size_t at = pos_;
    const std::int64_t value = Integer();
    // Bounds the count before anything is reserved or looped over: with 16 bytes left and 4 per
    // item, 4 passes and 5 fails. Zero and negative counts fail as well.
    const auto room = static_cast<std::int64_t>((text_.size() - pos_) / minBytes);
    if (value < 1 || value > room) FailAt(at, std::string("a count of ") + what + " that fits");
    return static_cast<std::size_t>(value);
  }

  W2dPoint Point() {
    W2dPoint p;
    p.x = Bounded(0, kW2dMaxCoordinate, "a coordinate");
    if (AtEnd() || text_[pos_] != ',') Fail("',' inside a point");
    ++pos_;
    // Bounded would skip a space here, so it has to be refused first: "10,20" passes and "10, 20"
    // fails.
    if (!AtEnd() && text_[pos_] == ' ') Fail("a coordinate right after ','");
    p.y = Bounded(0, kW2dMaxCoordinate, "a coordinate");
    return p;
  }

  std::vector<W2dPoint> Points(std::size_t n) {
    std::vector<W2dPoint> points;
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) points.push_back(Point());
    return points;
  }

  // The first character picks the form: a single quote starts printable ASCII with backslash
  // escapes, a double quote starts UTF-16 units of four hex digits each. Both forms give UTF-8,
  // and both may be empty.
  std::string String() {
    SkipBlanks();
    if (AtEnd()) Fail("a string");
    const char quote = text_[pos_];
    if (quote == '\'') {
      ++pos_;
      std::string value;
      while (true) {
        if (AtEnd()) Fail("the closing quote of a string");
        const char c = text_[pos_++];
        if (c == '\'') break;
        if (c == '\\') {
          if (AtEnd() || (text_[pos_] != '\'' && text_[pos_] != '\\')) Fail("\\' or \\\\");
          value += text_[pos_++];
          continue;
        }
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
          // The cursor has already moved past the bad character, hence the one less.
          FailAt(pos_ - 1, "printable ASCII in a quoted string (others go in the hex form)");
        }
        value += c;
      }
      return value;
    }
    if (quote == '"') {
      ++pos_;
      // The units are gathered first and converted together, because a character above U+FFFF
      // comes as two groups: D83D then DE00 becomes U+1F600 only when both are seen at once.
      std::u16string units;
      while (true) {
        if (AtEnd()) Fail("the closing \" of a hex string");
        if (text_[pos_] == '"') {
          ++pos_;
          break;
        }
        if (pos_ + 4 > text_.size()) Fail("four hex digits");
        unsigned value = 0;
        const auto result =
            std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, value, 16);
        // The pointer test catches groups that stop early: for "12G4" from_chars succeeds after
        // two digits without an error code.
        if (result.ec != std::errc() || result.ptr != text_.data() + pos_ + 4) {
          Fail("four hex digits");
        }
        units += static_cast<char16_t>(value);
        pos_ += 4;
      }
      return Utf16ToUtf8(units);
    }
    Fail("a string in '...' or \"hex\" form");
  }

  // Called once for each primitive added to the page. A viewport's outline is not kept and so is
  // not counted.
  void Geometry() {
    if (!colourSet_) ++page_.geometryBeforeColour;
  }

  // These opcodes have no parentheses, so no Close follows; their operands start right after the
  // letter or after blanks.
  void Single(char c, std::size_t at) {
    switch (c) {
      case 'F':
        fill_ = true;
        return;
      case 'f':
        fill_ = false;
        return;
      case 'V':
        visible_ = true;
        return;
      case 'v':
        visible_ = false;
        return;
      case 'R': {
        W2dCurve curve;
        curve.center = Point();
        // start and end both stay 0, which marks the whole circle.
        curve.major = curve.minor = Bounded(1, kW2dMaxCoordinate, "a radius");
        Finish(curve);
        return;
      }
      case 'E': {
        W2dCurve curve;
        curve.center = Point();
        curve.major = Bounded(1, kW2dMaxCoordinate, "a radius");
        Expect(",");
        curve.minor = Bounded(1, kW2dMaxCoordinate, "a radius");
        Finish(curve);
        return;
      }
      case 'P': {
        W2dPolyline line;
        // The shortest point takes four bytes: a separator and text such as "0,0".
        line.points = Points(Count(4, "points"));
        Finish(line);
        return;
      }
      case 'L': {
        W2dPolyline line;
        // A line has no count in the stream; it is stored as a polyline of exactly two points.
        line.points = Points(2);
        Finish(line);
        return;
      }
      default:
        FailAt(at, "an opcode, not '" + std::string(1, c) + "'");
    }
  }

  // Gives a primitive the drawing state it was read under: each of the state's fields the
  // primitive has.
  template <typename Primitive>
  void Stamp(Primitive& primitive) const {
    // Each requires test drops the assignment for types without that field: an image gets no
    // colour or line weight, and only a text gets the font. The values are copies, so later state
    // opcodes do not alter primitives already read.
    if constexpr (requires { primitive.colour; }) primitive.colour = colour_;
    if constexpr (requires { primitive.lineWeight; }) primitive.lineWeight = lineWeight_;
    if constexpr (requires { primitive.filled; }) primitive.filled = fill_;
    if constexpr (requires { primitive.font; }) primitive.font = font_;
    primitive.layer = layer_;
    primitive.visible = visible_;
  }

  // Moves the points into the page, so the caller's line must not be used afterwards.
  void Finish(W2dPolyline& line) {
    Geometry();
    Stamp(line);
    page_.polylines.push_back(std::move(line));
  }

  void Finish(W2dCurve& curve) {
    Geometry();
    Stamp(curve);
    page_.curves.push_back(curve);
  }

  // Reads fixed or exponent notation with no range limit. from_chars ignores the locale, so the
  // decimal mark is a point everywhere.
  double Real() {
    SkipBlanks();
    double value = 0.0;
    const char* first = text_.data() + pos_;
    const char* last = text_.data() + text_.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr == first) Fail("a number");
    pos_ += static_cast<std::size_t>(result.ptr - first);
    return value;
  }

  // "(n HEX...)": n bytes as 2n hex digits.
  std::string HexData() {
    Open();
    const std::size_t count = Count(2, "data bytes");
    SkipBlanks();
    // Count measured the room before these blanks were skipped, so the digits have to be checked
    // against the end again.
    if (pos_ + 2 * count > text_.size()) Fail("the data's hex digits");
    std::string data;
    data.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      unsigned value = 0;
      const auto result = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 2, value, 16);
      if (result.ec != std::errc() || result.ptr != text_.data() + pos_ + 2) {
        Fail("two hex digits of a data byte");
      }
      data += static_cast<char>(value);
      pos_ += 2;
    }
    Close();
    return data;
  }

  // `format` is what the calling opcode demands, and any other string in the stream fails. The
  // data is kept in its encoded form and is not compared with the column and row counts.
  W2dImage Image(const char* format) {
    W2dImage image;
    image.format = String();
    if (image.format != format) Fail(std::string("the image format \"") + format + "\"");
    image.id = Bounded(0, kW2dMaxCoordinate, "an image id");
    image.columns = Bounded(1, 65535, "a column count");
    Expect(",");
    image.rows = Bounded(1, 65535, "a row count");
    image.lowerLeft = Point();
    image.upperRight = Point();
    // Equal coordinates fail too, so an image has a width and height of at least one unit.
    if (image.upperRight.x <= image.lowerLeft.x || image.upperRight.y <= image.lowerLeft.y) {
      Fail("an upper-right corner above and right of the lower-left one");
    }
    image.data = HexData();
    Stamp(image);
    Geometry();
    return image;
  }

  W2dContour Contour() {
    W2dContour contour;
    const std::size_t rings = Count(2, "contours");
    std::vector<std::size_t> sizes;
    // All ring sizes come before all points: "2 4 3" announces two rings, four points and then
    // three. Each size is checked alone against the remaining text; sizes that are too large only
    // in sum fail later, while the points are read.
    for (std::size_t i = 0; i < rings; ++i) sizes.push_back(Count(4, "contour points"));
    for (std::size_t n : sizes) contour.rings.push_back(Points(n));
    return contour;
  }

  // The opening parenthesis and the name are already consumed. Each branch reads its operands and
  // leaves the closing parenthesis to the single Close at the end; `at` is the offset of the
  // opening one, for reporting an unknown name.
  void Extended(const std::string& name, std::size_t at) {
    if (name == "Color") {
      Rgb colour;
      colour.r = static_cast<std::uint8_t>(Bounded(0, 255, "red"));
      Expect(",");
      colour.g = static_cast<std::uint8_t>(Bounded(0, 255, "green"));
      Expect(",");
      colour.b = static_cast<std::uint8_t>(Bounded(0, 255, "blue"));
      Expect(",");
      // Alpha must be present and in range, but its value is not kept.
      Bounded(0, 255, "alpha");
      colour_ = colour;
      colourSet_ = true;
    } else if (name == "LineWeight") {
      lineWeight_ = Bounded(0, kW2dMaxCoordinate, "a line weight");
    } else if (name == "Contour") {
      W2dContour contour = Contour();
      Geometry();
      Stamp(contour);
      page_.contours.push_back(std::move(contour));
    } else if (name == "Viewport") {
      // Only the name is kept. The outline is parsed to check its form and then dropped.
      page_.viewports.push_back(String());
      Open();
      if (Word() != "Contour") Fail("a nested (Contour ...) in the viewport");
      Contour();
      // Closes the nested contour; the viewport's own parenthesis is left to the end of the
      // method.
      Close();
    } else if (name == "Layer") {
      const std::size_t numberAt = pos_;
      layer_ = static_cast<int>(Bounded(1, 65791, "a layer number"));
      SkipBlanks();
      // A number with a name defines the layer and makes it current; a number alone returns to a
      // layer already defined. Naming the same number again fails, even with the same name.
      if (!AtEnd() && text_[pos_] != ')') {
        if (!page_.layers.emplace(layer_, String()).second) {
          FailAt(numberAt, "a layer named only once");
        }
      } else if (!page_.layers.count(layer_)) {
        FailAt(numberAt, "a layer named before it is used by number alone");
      }
    } else if (name == "Units") {
      W2dUnits units;
      units.label = String();
      Open();
      for (int row = 0; row < 4; ++row) {
        Open();
        // Four rows, each in its own parentheses, give 16 values in row order.
        for (int column = 0; column < 4; ++column) units.matrix.push_back(Real());
        Close();
      }
      Close();
      page_.units.push_back(std::move(units));
    } else if (name == "Circle") {
      W2dCurve curve;
      curve.center = Point();
      curve.major = curve.minor = Bounded(1, kW2dMaxCoordinate, "a radius");
      // A pair of 0 and 16384 covers a quarter turn; equal values mean the whole circle.
      curve.start = Bounded(0, 65535, "a start angle");
      Expect(",");
      curve.end = Bounded(0, 65535, "an end angle");
      Finish(curve);
    } else if (name == "Ellipse") {
      W2dCurve curve;
      curve.center = Point();
      curve.major = Bounded(1, kW2dMaxCoordinate, "a radius");
      Expect(",");
      curve.minor = Bounded(1, kW2dMaxCoordinate, "a radius");
      curve.start = Bounded(0, 65535, "a start angle");
      Expect(",");
      curve.end = Bounded(0, 65535, "an end angle");
      curve.tilt = Bounded(0, 65535, "a tilt");
      Finish(curve);
    } else if (name == "Group4PNGImage") {
      page_.images.push_back(Image("PNG"));
    } else if (name == "Image") {
      page_.images.push_back(Image("JPEG"));
    } else if (name == "Font") {
      // Options in any order, at least one; the stream's length bounds the loop.
      bool any = false;
      while (true) {
        SkipBlanks();
        // The parenthesis is not consumed here, because the Close at the end of the method expects
        // it.
        if (!AtEnd() && text_[pos_] == ')') break;
        Open();
        const std::string option = Word();
        if (option == "Name") {
          // Options are written straight into the current font, so those not given keep their
          // earlier values: a Font with only a Height leaves name, rotation, width scale and
          // oblique as they were.
          font_.name = String();
        } else if (option == "Height") {
          font_.height = Bounded(1, kW2dMaxCoordinate, "a font height");
        } else if (option == "Rotation") {
          font_.rotation = Bounded(0, 65535, "a rotation");
        } else if (option == "Widthscale") {
          font_.widthScale = Bounded(1, 1 << 20, "a width scale");
        } else if (option == "Oblique") {
          font_.oblique = Bounded(0, 65535, "an oblique angle");
        } else {
          Fail("a font option (Name, Height, Rotation, Widthscale, Oblique), not " + option);
        }
        Close();
        any = true;
      }
      if (!any) Fail("a font option");
    } else if (name == "Text") {
      W2dText text;
      text.position = Point();
      text.text = String();
      Geometry();
      Stamp(text);
      page_.texts.push_back(std::move(text));
    } else {
      FailAt(at, "an opcode this engine writes, not (" + name);
    }
    Close();
  }

  std::string_view text_;
  // Stays at or below text_.size(), which substr needs in order not to throw.
  std::size_t pos_ = 0;
  W2dPage page_;
  Rgb colour_{255, 255, 255};
  // Kept apart from colour_, because a stream may also set white explicitly.
  bool colourSet_ = false;
  std::int64_t lineWeight_ = 0;
  bool fill_ = false;
  bool visible_ = true;
  W2dFont font_;
  // 0 means no Layer opcode has been read yet; the stream cannot set it, since its layer numbers
  // start at 1.
  int layer_ = 0;
};

// Reads little-endian. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended. Callers must make sure both bytes exist.
std::uint32_t Get16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
}

// Low half first: the bytes 50 4B 05 06 give 0x06054B50.
std::uint32_t Get32(std::string_view bytes, std::size_t at) {
  return Get16(bytes, at) | (Get16(bytes, at + 2) << 16);
}

[[noreturn]] void FailZip(std::size_t offset, const std::string& what) {
  throw PlotError("DWF package, byte offset " + std::to_string(offset) + ": " + what);
}

// Unpacks one entry into a buffer of exactly the size its header states; `offset` serves only the
// error messages. The negative window size selects raw deflate data, as ZIP entries carry no zlib
// header.
std::string Inflate(std::string_view data, std::size_t size, std::size_t offset) {
  std::string out(size, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) FailZip(offset, "zlib could not start");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // The whole input and output are supplied at once, so a single call must reach the end of the
  // stream. Data cut short, or larger than the stated size, gives another status.
  const int status = inflate(&stream, Z_FINISH);
  const std::size_t produced = stream.total_out;
  // Runs before the check below, so zlib's memory is released even when that check throws.
  inflateEnd(&stream);
  if (status != Z_STREAM_END || produced != size) FailZip(offset, "deflated data is damaged");
  return out;
}

}  // namespace

W2dPage ReadW2d(std::string_view stream) { return W2dParser(stream).Parse(); }

DwfPackage ReadDwfPackage(std::string_view file) {
  constexpr std::string_view kHeader = "(DWF V06.00)";
  if (file.substr(0, kHeader.size()) != kHeader) FailZip(0, "expected the header (DWF V06.00)");
  // The header takes 12 bytes and the end record 22, so at least 34 are needed. This also keeps
  // the subtraction below from wrapping.
  if (file.size() < kHeader.size() + 22) FailZip(file.size(), "file too short for a ZIP archive");
  // The end record has no comment: it is the last 22 bytes.
  const std::size_t end = file.size() - 22;
  if (Get32(file, end) != 0x06054B50) FailZip(end, "expected the ZIP end record");
  const std::uint32_t count = Get16(file, end + 10);
  const std::uint32_t centralSize = Get32(file, end + 12);
  const std::uint32_t centralOffset = Get32(file, end + 16);
  // These are the entries on this disk and the entries in total, which differ in an archive split
  // over several disks.
  if (Get16(file, end + 8) != count) FailZip(end + 8, "entry counts disagree");
  // The directory must end exactly where the end record begins. The sum is widened first, so that
  // two large 32-bit values cannot wrap round to a match.
  if (static_cast<std::size_t>(centralOffset) + centralSize != end) {
    FailZip(end + 16, "central directory offset (counted from the file's start) is wrong");
  }
  DwfPackage package;
  std::size_t at = centralOffset;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The fixed 46 bytes must lie before the end record, or the field reads below could leave the
    // directory.
    if (at + 46 > end || Get32(file, at) != 0x02014B50) FailZip(at, "expected a central header");
    const std::uint32_t method = Get16(file, at + 10);
    const std::uint32_t crc = Get32(file, at + 16);
    const std::uint32_t packed = Get32(file, at + 20);
    const std::uint32_t size = Get32(file, at + 24);
    const std::uint32_t nameLength = Get16(file, at + 28);
    const std::uint32_t extraLength = Get16(file, at + 30);
    const std::uint32_t commentLength = Get16(file, at + 32);
    const std::uint32_t local = Get32(file, at + 42);
    if (at + 46 + nameLength > end) FailZip(at, "central header runs past the directory");
    const std::string name(file.substr(at + 46, nameLength));
    // Taken from the first directory record; it stays 0 for an archive without entries.
    if (i == 0) package.firstLocalHeader = local;
    // The local header's 30 fixed bytes must lie before the directory. 30ULL widens the sum, so an
    // offset near the 32-bit limit does not wrap.
    if (local + 30ULL > centralOffset || Get32(file, local) != 0x04034B50) {
      FailZip(local,
              "expected the local header of " + name + " (offsets count from the file's start)");
    }
    const std::uint32_t localNameLength = Get16(file, local + 26);
    const std::uint32_t localExtra = Get16(file, local + 28);
    if (file.substr(local + 30, localNameLength) != name)
      FailZip(local + 30, "local name differs from " + name);
    // The local header must hold the real CRC and sizes. An entry that leaves them zero and puts
    // them in a descriptor after its data fails here.
    if (Get32(file, local + 14) != crc || Get32(file, local + 18) != packed ||
        Get32(file, local + 22) != size) {
      FailZip(local, "local header of " + name + " disagrees with the central directory");
    }
    // Uses the local lengths, because the extra field here may differ in size from the one in the
    // central directory.
    const std::size_t data = local + 30 + localNameLength + localExtra;
    if (data + packed > centralOffset) FailZip(data, "data of " + name + " runs past its room");
    std::string bytes;
    if (method == 0) {
      // Stored data is not compressed, so its two sizes must agree before `size` is used to slice
      // it.
      if (packed != size) FailZip(at, "stored entry " + name + " changes size");
      bytes = std::string(file.substr(data, size));
    } else if (method == 8) {
      bytes = Inflate(file.substr(data, packed), size, data);
    } else {
      FailZip(at + 10, "unknown compression method of " + name);
    }
    // Computed over the unpacked bytes, so it checks the result for both methods.
    const auto actual = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uInt>(bytes.size())));
    if (actual != crc) FailZip(data, "CRC of " + name + " does not match");
    // A repeated name fails instead of replacing the first entry, which keeps `entries` and
    // `order` the same length.
    if (!package.entries.emplace(name, std::move(bytes)).second)
      FailZip(at, "entry " + name + " twice");
    package.order.push_back(name);
    // Steps over the fixed part and the three variable fields. A length that leads too far is
    // caught by the next record's check or, after the last record, by the test below.
    at += 46 + nameLength + extraLength + commentLength;
  }
  if (at != end) FailZip(at, "central directory size is wrong");
  return package;
}

}  // namespace korvelin::engine::plot
