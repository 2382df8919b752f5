/*
 * Turns a tag's canonical text into file bytes, checking it on the way. Append checks the code's
 * range, takes the value from ValueBytes and adds the framing: line endings in ASCII, a code
 * prefix and a NUL or length byte in binary. ValueBytes leaves the framing out so its result can
 * also replace a value in place. Numbers are parsed in both flavours, but ASCII keeps the original
 * text and parses only to check it.
 */
#include "engine/dxf/tag_writer.h"

#include <charconv>
#include <cstring>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/group_code.h"

namespace korvelin::engine::dxf {
namespace {

// AC1009 stores a string value in at most this many bytes.
constexpr std::size_t kR12StringLimit = 255;
// A binary chunk's length byte; readers of the binary flavour expect at most this.
constexpr std::size_t kMaxChunk = 127;

[[noreturn]] void Bad(const DxfFile& file, const NewTag& tag, std::string_view what) {
  throw DxfError("cannot write group code " + std::to_string(tag.code) + " with value \"" +
                 tag.text.substr(0, 40) + "\" to " + file.Name() + ": " + std::string(what));
}

template <typename T>
T ParseWhole(const DxfFile& file, const NewTag& tag, int base = 10) {
  T v{};
  const char* b = tag.text.data();
  const char* e = b + tag.text.size();
  auto [ptr, ec] = std::from_chars(b, e, v, base);
  // from_chars stops at the first character it cannot use, so the end check refuses "12x", "1.0"
  // and trailing spaces. Leading spaces and a plus sign fail too.
  if (tag.text.empty() || ec != std::errc() || ptr != e) Bad(file, tag, "not a number of its kind");
  return v;
}

double ParseReal(const DxfFile& file, const NewTag& tag) {
  double v = 0.0;
  const char* b = tag.text.data();
  const char* e = b + tag.text.size();
  auto [ptr, ec] = std::from_chars(b, e, v);
  if (tag.text.empty() || ec != std::errc() || ptr != e) Bad(file, tag, "not a number");
  return v;
}

// Copies the value as it lies in memory, so little-endian output depends on a little-endian host.
template <typename T>
void AppendLe(std::string& out, T v) {
  char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  out.append(bytes, sizeof v);
}

std::string CaretEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\n')
      out += "^J";
    else if (c == '\r')
      out += "^M";
    else if (c == '\t')
      out += "^I";
    else if (c == '^')
      out += "^ ";
    else
      out += c;
  }
  return out;
}

std::string HexToBytes(const DxfFile& file, const NewTag& tag) {
  if (tag.text.size() % 2 != 0) Bad(file, tag, "odd number of hex digits");
  std::string out;
  for (std::size_t i = 0; i < tag.text.size(); i += 2) {
    unsigned v = 0;
    auto [ptr, ec] = std::from_chars(tag.text.data() + i, tag.text.data() + i + 2, v, 16);
    if (ec != std::errc() || ptr != tag.text.data() + i + 2) Bad(file, tag, "not hex");
    out += static_cast<char>(v);
  }
  return out;
}

}  // namespace

std::string TagWriter::ValueBytes(const NewTag& tag) const {
  ValueKind kind = KindOfCode(tag.code);
  bool binary = file_.Style().flavour == Flavour::kBinary;
  switch (kind) {
    case ValueKind::kUnknown:
      // A binary value has no line ending to mark its end, so its layout must be known from the
      // code; ASCII can pass the text through.
      if (binary) Bad(file_, tag, "no DXF version defines this group code");
      return tag.text;
    case ValueKind::kString: {
      // Escaping applies to ASCII alone, where a raw line break would end the value line. It comes
      // before the length check, so escapes count: 254 letters and a line feed make 256 bytes and
      // are refused in an AC1009 ASCII file, but fit as 255 in binary.
      std::string encoded = file_.Codec().Encode(binary ? tag.text : CaretEscape(tag.text));
      if (file_.VersionNumber() <= 1009 && encoded.size() > kR12StringLimit) {
        Bad(file_, tag, "longer than the 255 bytes an AC1009 string can hold");
      }
      if (encoded.find('\0') != std::string::npos) Bad(file_, tag, "contains a NUL");
      return encoded;
    }
    case ValueKind::kHandle:
      ParseWhole<std::uint64_t>(file_, tag, 16);
      return tag.text;
    case ValueKind::kBinary:
      if (binary) return HexToBytes(file_, tag);
      // Called only for its checks; the hex text itself is the ASCII value.
      HexToBytes(file_, tag);
      return tag.text;
    case ValueKind::kDouble: {
      double v = ParseReal(file_, tag);
      if (!binary) return tag.text;
      std::string out;
      AppendLe(out, v);
      return out;
    }
    case ValueKind::kInt16:
    case ValueKind::kInt32:
    case ValueKind::kInt64:
    case ValueKind::kBool: {
      auto v = ParseWhole<std::int64_t>(file_, tag);
      if (!binary) return tag.text;
      std::string out;
      if (kind == ValueKind::kInt16)
        AppendLe(out, static_cast<std::int16_t>(v));
      else if (kind == ValueKind::kInt32)
        AppendLe(out, static_cast<std::int32_t>(v));
      else if (kind == ValueKind::kInt64)
        AppendLe(out, v);
      else
        out += static_cast<char>(v != 0 ? 1 : 0);
      return out;
    }
  }
  return tag.text;
}

void TagWriter::Append(std::string& out, const NewTag& tag) const {
  if (tag.code < 0 || tag.code > kMaxGroupCode) Bad(file_, tag, "group code out of range");
  const FileStyle& style = file_.Style();
  std::string value = ValueBytes(tag);
  if (style.flavour == Flavour::kAscii) {
    const char* eol = style.crlf ? "\r\n" : "\n";
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, tag.code);
    std::string_view code(buf, static_cast<std::size_t>(r.ptr - buf));
    if (style.rightAlignedCodes && code.size() < 3) out.append(3 - code.size(), ' ');
    out += code;
    out += eol;
    out += value;
    out += eol;
    return;
  }
  if (style.codeWidth == 2) {
    AppendLe(out, static_cast<std::uint16_t>(tag.code));
  } else if (tag.code < 255) {
    out += static_cast<char>(tag.code);
  } else {
    out += static_cast<char>(0xFF);
    AppendLe(out, static_cast<std::uint16_t>(tag.code));
  }
  ValueKind kind = KindOfCode(tag.code);
  if (kind == ValueKind::kBinary) {
    if (value.size() > kMaxChunk) Bad(file_, tag, "binary chunk longer than 127 bytes");
    out += static_cast<char>(value.size());
    out += value;
  } else if (kind == ValueKind::kString || kind == ValueKind::kHandle) {
    out += value;
    out += '\0';
  } else {
    out += value;
  }
}

// When a tag throws, those before it are already in `out`, so a caller that catches the error must
// discard or cut back the buffer.
void TagWriter::Append(std::string& out, std::span<const NewTag> tags) const {
  for (const NewTag& t : tags) Append(out, t);
}

}  // namespace korvelin::engine::dxf
