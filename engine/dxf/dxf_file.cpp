#include "engine/dxf/dxf_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <vector>

#include "core/huge_pages.h"
#include "core/parallel_slices.h"
#include "engine/dxf/dxf_error.h"
#include "engine/dxf/group_code.h"
#include "engine/dxf/mapping_guard.h"

namespace korvelin::engine::dxf {
namespace {

constexpr std::string_view kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
constexpr std::string_view kBom("\xEF\xBB\xBF");
// Offsets are stored in 32 bits to keep a tag at 12 bytes.
constexpr std::size_t kMaxFileSize = std::numeric_limits<std::uint32_t>::max() - 1;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool ParseCode(std::string_view text, int& code) {
  text = Trim(text);
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
  return ec == std::errc() && ptr == text.data() + text.size() && code >= 0 &&
         code <= kMaxGroupCode;
}

template <typename T>
T ReadLe(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // the engine only runs on little-endian machines
  return v;
}

Tag MakeTag(int code, std::size_t offset, std::size_t length) {
  Tag t;
  t.code = static_cast<std::uint32_t>(code) & 0x7FF;
  t.length = static_cast<std::uint32_t>(length) & kMaxTagLength;
  t.offset = static_cast<std::uint32_t>(offset);
  return t;
}

// The usual DXF number, an optional '-' and up to 15 digits with at most one '.', read without
// the general parser. Its digits form an integer below 2^53 and its scale a power of ten up to
// 10^15, both exact doubles, so the one division is correctly rounded: the same double
// std::from_chars gives. False for anything else (spaces, exponents, more digits), which the
// general parser then reads.
bool ShortDecimal(std::string_view text, double& out) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;  // digits after the point, -1 before it
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && fraction < 0) {
      fraction = 0;
      continue;
    }
    const auto d = static_cast<unsigned>(c - '0');
    if (d > 9 || ++digits > 15) return false;
    mantissa = mantissa * 10 + d;
    if (fraction >= 0) ++fraction;
  }
  if (digits == 0) return false;
  const double v = static_cast<double>(mantissa) / kPowers[fraction < 0 ? 0 : fraction];
  out = negative ? -v : v;
  return true;
}

std::string Printable(std::string_view s) {
  std::string out(s.substr(0, 40));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return out;
}

}  // namespace

bool IsSupportedVersion(std::string_view acadVer) {
  static constexpr std::string_view kVersions[] = {"AC1009", "AC1012", "AC1014", "AC1015", "AC1018",
                                                   "AC1021", "AC1024", "AC1027", "AC1032"};
  return std::find(std::begin(kVersions), std::end(kVersions), acadVer) != std::end(kVersions);
}

DxfFile::DxfFile(FileBytes buffer, std::string name)
    : name_(std::move(name)), buffer_(std::move(buffer)) {}

DxfFile DxfFile::Load(const std::filesystem::path& path) {
  std::string name = path.string();
  FileBytes bytes = FileBytes::Open(path, name, kMaxFileSize);
  return Scanned(DxfFile(std::move(bytes), std::move(name)));
}

DxfFile DxfFile::FromBytes(std::string bytes, std::string name) {
  if (bytes.size() > kMaxFileSize) {
    throw DxfError("drawing " + name + " is larger than 4 GB, which the engine does not read");
  }
  return Scanned(DxfFile(FileBytes(std::move(bytes)), std::move(name)));
}

DxfFile DxfFile::Scanned(DxfFile file) {
  try {
    file.Scan();
    file.DetectVersionAndEncoding();
  } catch (const DxfError&) {
    // A failure that comes from pages another program cut off is reported as that.
    file.RequireWhole();
    throw;
  }
  file.RequireWhole();
  return file;
}

void DxfFile::RequireWhole() const {
  if (!CutShort()) return;
  std::string what = Changed();
  if (what.empty()) what = "was cut short by another program while it was open";
  throw DxfError("drawing " + name_ + " " + what + ", so what is read from it is incomplete");
}

void DxfFile::Scan() {
  std::string_view buf = buffer_.View();
  if (buf.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
    style_.flavour = Flavour::kBinary;
    ScanBinary();
    return;
  }
  std::size_t start = buf.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
  ScanAscii(start);
}

namespace {

// ASCII files from this size on are scanned in chunks on worker threads.
constexpr std::size_t kConcurrentScanFrom = std::size_t{8} << 20;
constexpr std::size_t kScanChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxScanChunks = 1024;

// Where the line at `from` of the n bytes at `base` ends: its '\n', or n for a last line
// without one.
std::size_t LineEnd(const char* base, std::size_t n, std::size_t from) {
  const void* nl = std::memchr(base + from, '\n', n - from);
  return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : n;
}

std::size_t CountNewlines(const char* begin, const char* end) {
  std::size_t count = 0;
  for (const char* p = begin; p < end; ++p) count += *p == '\n';
  return count;
}

}  // namespace

// Every tag of an ASCII file is two lines, so line k is a code line exactly when k is odd. The
// scan uses this to cut the file into chunks at line starts and scan them independently: a
// first pass counts each chunk's lines, which gives the number of its first line (and so whether
// it starts with a code line or with the value line of the previous chunk's last tag) and the
// exact number of code lines it holds, hence where its tags go in the tag array. A chunk owns the
// tags whose code line starts in it. Afterwards the chunks are taken in file order: the first
// failure, or the first `0 EOF` (after which nothing is read), ends the file, as in a scan from
// the front; only when comments or a blank last line left a chunk short are tags moved up.
void DxfFile::ScanAscii(std::size_t start) {
  const char* base = buffer_.data();
  const std::size_t n = buffer_.size();
  if (start >= n) throw DxfError("not a DXF file: " + name_);
  {
    const std::size_t e = LineEnd(base, n, start);
    style_.crlf = e < n && e > start && base[e - 1] == '\r';
    std::string_view codeLine(base + start, e - start - (style_.crlf ? 1 : 0));
    style_.rightAlignedCodes = codeLine.size() >= 3 && codeLine.front() == ' ';
  }

  // Chunks begin at line starts; the first at `start`.
  const bool concurrent = n - start >= kConcurrentScanFrom;
  const std::size_t chunkCount =
      concurrent ? std::min(kMaxScanChunks, (n - start) / kScanChunkBytes) : 1;
  struct Chunk {
    std::size_t begin = 0, end = 0;
    std::size_t firstLine = 0;  // number of the line at `begin`
    std::size_t lines = 0;      // lines starting in the chunk
    std::size_t slots = 0;      // code lines starting in it: its most tags
    std::size_t at = 0;         // where its tags start in tags_
    std::size_t count = 0;      // tags it found
    bool eof = false;
    std::exception_ptr failure;
  };
  std::vector<Chunk> chunks(chunkCount);
  // The first line start at or after p.
  auto lineStart = [&](std::size_t p) {
    if (p <= start) return start;
    if (p >= n) return n;
    return std::min(n, LineEnd(base, n, p - 1) + 1);
  };
  for (std::size_t c = 0; c < chunkCount; ++c) {
    chunks[c].begin = lineStart(start + (n - start) / chunkCount * c);
    chunks[c].end = c + 1 == chunkCount ? n : lineStart(start + (n - start) / chunkCount * (c + 1));
  }
  ParallelSlices(chunkCount, concurrent, [&](std::size_t first, std::size_t last) {
    for (std::size_t c = first; c < last; ++c) {
      Chunk& chunk = chunks[c];
      chunk.lines = CountNewlines(base + chunk.begin, base + chunk.end);
      // The file's last line may have no line ending.
      if (chunk.end == n && chunk.end > chunk.begin && base[n - 1] != '\n') ++chunk.lines;
    }
  });
  std::size_t nextLine = 1, slots = 0;
  for (Chunk& chunk : chunks) {
    chunk.firstLine = nextLine;
    chunk.slots = nextLine % 2 == 1 ? (chunk.lines + 1) / 2 : chunk.lines / 2;
    chunk.at = slots;
    slots += chunk.slots;
    nextLine += chunk.lines;
  }
  tags_.resize(slots);
  AdviseHugePages(tags_.data(), tags_.size() * sizeof(Tag));

  ParallelSlices(chunkCount, concurrent, [&](std::size_t first, std::size_t last) {
    for (std::size_t c = first; c < last; ++c) {
      Chunk& chunk = chunks[c];
      try {
        std::size_t pos = chunk.begin, line = chunk.firstLine;
        if (line % 2 == 0 && pos < chunk.end) {
          pos = std::min(n, LineEnd(base, n, pos) + 1);
          ++line;
        }
        chunk.count = ScanAsciiLines(pos, chunk.end, line, c == 0, tags_.data() + chunk.at,
                                     chunk.slots, chunk.eof);
      } catch (...) {
        chunk.failure = std::current_exception();
      }
    }
  });

  std::size_t kept = 0;
  for (const Chunk& chunk : chunks) {
    if (chunk.failure) std::rethrow_exception(chunk.failure);
    if (chunk.at != kept && chunk.count > 0) {
      std::memmove(tags_.data() + kept, tags_.data() + chunk.at, chunk.count * sizeof(Tag));
    }
    kept += chunk.count;
    if (chunk.eof) break;
  }
  tags_.resize(kept);
  // The first chunk checks the file's first tag; a first chunk of nothing but comments leaves
  // that to here.
  if (tags_.empty() || (chunks[0].count == 0 && (tags_[0].code != 0 || Raw(0) != "SECTION"))) {
    throw DxfError("not a DXF file: " + name_);
  }
}

std::size_t DxfFile::ScanAsciiLines(std::size_t pos, std::size_t end, std::size_t line, bool first,
                                    Tag* out, std::size_t slots, bool& eof) const {
  const char* base = buffer_.data();
  const std::size_t n = buffer_.size();
  std::size_t count = 0;
  eof = false;
  auto lineEnd = [&](std::size_t from) { return LineEnd(base, n, from); };
  auto notDxf = [&]() { return DxfError("not a DXF file: " + name_); };
  while (pos < end) {
    // Fast path for the usual code line: optional spaces, digits, LF or CRLF.
    int code = 0;
    std::size_t e = pos;
    while (e < n && base[e] == ' ') ++e;
    const std::size_t digits = e;
    while (e < n && e - digits < 5 && static_cast<unsigned>(base[e] - '0') < 10) {
      code = code * 10 + (base[e] - '0');
      ++e;
    }
    if (e < n && base[e] == '\r' && e + 1 < n && base[e + 1] == '\n') ++e;
    if (e == digits || e >= n || base[e] != '\n' || code > kMaxGroupCode) {
      e = lineEnd(pos);
      std::size_t codeLen = e - pos;
      if (codeLen > 0 && base[pos + codeLen - 1] == '\r') --codeLen;
      std::string_view codeText(base + pos, codeLen);
      if (!ParseCode(codeText, code)) {
        if (first) throw notDxf();
        // A blank last line is not a tag.
        if (e >= n - 1 && Trim(codeText).empty()) break;
        throw DxfError("bad group code \"" + Printable(codeText) + "\" (" + name_ + ", line " +
                       std::to_string(line) + ")");
      }
    }
    std::size_t vpos = e + 1;
    if (e >= n || vpos >= n) {
      throw DxfError("group code " + std::to_string(code) +
                     " has no value line: the file ends there (" + name_ + ", line " +
                     std::to_string(line) + ")");
    }
    // Most values are short: look a few bytes ahead before calling memchr.
    std::size_t ve = vpos;
    const std::size_t near = std::min(n, vpos + 24);
    while (ve < near && base[ve] != '\n') ++ve;
    if (ve == near) ve = lineEnd(ve);
    std::size_t vlen = ve - vpos;
    if (vlen > 0 && base[vpos + vlen - 1] == '\r') --vlen;
    if (code != kCommentCode) {
      std::string_view value(base + vpos, vlen);
      if (first && (code != 0 || value != "SECTION")) throw notDxf();
      first = false;
      if (vlen > kMaxTagLength) {
        throw DxfError("value of group code " + std::to_string(code) + " is longer than " +
                       std::to_string(kMaxTagLength) + " bytes (" + name_ + ", line " +
                       std::to_string(line + 1) + ")");
      }
      // Code lines were counted from the line endings, so this holds unless the file changed.
      if (count == slots) throw DxfError("drawing " + name_ + " changed while it was read");
      out[count++] = MakeTag(code, vpos, vlen);
      if (code == 0 && value == "EOF") {
        eof = true;
        break;
      }
    }
    line += 2;
    pos = ve + 1;
  }
  return count;
}

void DxfFile::ScanBinary() {
  const char* base = buffer_.data();
  const std::size_t n = buffer_.size();
  std::size_t pos = kBinarySentinel.size();
  style_.codeWidth = (pos + 1 < n && base[pos] == 0 && base[pos + 1] == 0) ? 2 : 1;
  tags_.reserve(n / 8 + 16);
  AdviseHugePages(tags_.data(), tags_.capacity() * sizeof(Tag));
  auto truncated = [&](std::size_t at, std::string_view what) {
    return DxfError("truncated binary DXF: " + std::string(what) + " (" + name_ + ", byte offset " +
                    std::to_string(at) + ")");
  };
  while (pos < n) {
    std::size_t tagStart = pos;
    int code = 0;
    if (style_.codeWidth == 2) {
      if (pos + 2 > n) throw truncated(tagStart, "group code cut off");
      code = ReadLe<std::uint16_t>(base + pos);
      pos += 2;
    } else {
      auto b = static_cast<unsigned char>(base[pos]);
      ++pos;
      if (b == 0xFF) {
        if (pos + 2 > n) throw truncated(tagStart, "group code cut off");
        code = ReadLe<std::uint16_t>(base + pos);
        pos += 2;
      } else {
        code = b;
      }
    }
    ValueKind kind = code <= kMaxGroupCode ? KindOfCode(code) : ValueKind::kUnknown;
    if (kind == ValueKind::kUnknown) {
      if (tags_.empty()) throw DxfError("not a DXF file: " + name_);
      throw DxfError("bad group code " + std::to_string(code) + " (" + name_ + ", byte offset " +
                     std::to_string(tagStart) + ")");
    }
    std::size_t vpos = pos;
    std::size_t vlen = 0;
    switch (kind) {
      case ValueKind::kString:
      case ValueKind::kHandle: {
        const void* nul = std::memchr(base + pos, '\0', n - pos);
        if (nul == nullptr) throw truncated(tagStart, "string without its terminating NUL");
        vlen = static_cast<std::size_t>(static_cast<const char*>(nul) - (base + pos));
        if (vlen > kMaxTagLength) {
          throw DxfError("string of group code " + std::to_string(code) + " is longer than " +
                         std::to_string(kMaxTagLength) + " bytes (" + name_ + ", byte offset " +
                         std::to_string(tagStart) + ")");
        }
        pos += vlen + 1;
        break;
      }
      case ValueKind::kBinary: {
        if (pos >= n) throw truncated(tagStart, "binary chunk without its length");
        auto len = static_cast<unsigned char>(base[pos]);
        if (pos + 1 + len > n) {
          throw truncated(tagStart, "binary chunk of " + std::to_string(len) +
                                        " bytes runs past the end of the file");
        }
        vpos = pos + 1;
        vlen = len;
        pos += 1 + len;
        break;
      }
      default: {
        vlen = static_cast<std::size_t>(BinaryValueSize(kind));
        if (pos + vlen > n)
          throw truncated(tagStart, "value of group code " + std::to_string(code));
        pos += vlen;
        break;
      }
    }
    std::string_view value(base + vpos, vlen);
    if (tags_.empty() && (code != 0 || value != "SECTION")) {
      throw DxfError("not a DXF file: " + name_);
    }
    tags_.push_back(MakeTag(code, vpos, vlen));
    if (code == 0 && value == "EOF") break;
  }
  if (tags_.empty()) throw DxfError("not a DXF file: " + name_);
}

void DxfFile::DetectVersionAndEncoding() {
  // The header is the first section when present; stop at its ENDSEC.
  bool sawVersion = false;
  for (std::size_t i = 0; i + 1 < tags_.size(); ++i) {
    if (tags_[i].code == 0 && Raw(i) == "ENDSEC") break;
    if (tags_[i].code != kVariableCode) continue;
    std::string_view var = Raw(i);
    if (var == "$ACADVER") {
      version_ = std::string(Trim(Raw(i + 1)));
      sawVersion = true;
    } else if (var == "$DWGCODEPAGE") {
      codePage_ = std::string(Trim(Raw(i + 1)));
    }
  }
  if (sawVersion) {
    if (!IsSupportedVersion(version_)) {
      throw DxfError("unsupported DXF version \"" + Printable(version_) + "\" (" + name_ +
                     "); the engine reads AC1009 to AC1032");
    }
  }
  versionNumber_ = std::stoi(version_.substr(2));
  bool unicode = versionNumber_ >= 1021;
  // An unknown code page is read as ANSI_1252 rather than refusing the drawing: its ASCII text
  // stays right and only characters above 127 may be wrong.
  if (!unicode && CharsetOfCodePage(codePage_).empty()) {
    codec_ = TextCodec("ANSI_1252", false);
  } else {
    codec_ = TextCodec(codePage_, unicode);
  }
}

TagValue DxfFile::Value(std::size_t index) const {
  const Tag& t = tags_[index];
  return TagValue{static_cast<int>(t.code), std::string_view(buffer_.data() + t.offset, t.length),
                  style_.flavour == Flavour::kBinary ? ValueForm::kBinary : ValueForm::kAsciiText};
}

std::string_view DxfFile::Raw(std::size_t index) const {
  const Tag& t = tags_[index];
  return std::string_view(buffer_.data() + t.offset, t.length);
}

std::string DxfFile::Where(const TagValue& value) const {
  if (value.form == ValueForm::kCanonical) return name_ + ", new tag";
  auto offset = static_cast<std::size_t>(value.bytes.data() - buffer_.data());
  if (value.form == ValueForm::kBinary) return name_ + ", byte offset " + std::to_string(offset);
  auto line = std::count(buffer_.data(), buffer_.data() + offset, '\n');
  return name_ + ", line " + std::to_string(line + 1);
}

void DxfFile::Fail(const TagValue& value, std::string_view what) const {
  RequireWhole();  // zeros where another program cut the file are not a damaged value
  throw DxfError(std::string(what) + " (" + Where(value) + ")");
}

double DxfFile::ReadDouble(const TagValue& value) const {
  ValueKind kind = KindOfCode(value.code);
  if (value.form == ValueForm::kBinary) {
    switch (kind) {
      case ValueKind::kDouble:
        return ReadLe<double>(value.bytes.data());
      case ValueKind::kInt16:
      case ValueKind::kInt32:
      case ValueKind::kInt64:
      case ValueKind::kBool:
        return static_cast<double>(Integer(value));
      default:
        Fail(value, "group code " + std::to_string(value.code) + " is not a number");
    }
  }
  double v = 0.0;
  if (ShortDecimal(value.bytes, v)) return v;
  std::string_view text = Trim(value.bytes);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
    Fail(value, "bad number \"" + Printable(value.bytes) + "\" for group code " +
                    std::to_string(value.code));
  }
  return v;
}

namespace {

// True when `d` is a whole number that a 64-bit integer holds; converting any other double to an
// integer type is undefined.
bool IsWholeInt64(double d) {
  return d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::trunc(d);
}

}  // namespace

std::int64_t DxfFile::ReadInteger(const TagValue& value) const {
  ValueKind kind = KindOfCode(value.code);
  if (value.form == ValueForm::kBinary) {
    switch (kind) {
      case ValueKind::kInt16:
        return ReadLe<std::int16_t>(value.bytes.data());
      case ValueKind::kInt32:
        return ReadLe<std::int32_t>(value.bytes.data());
      case ValueKind::kInt64:
        return ReadLe<std::int64_t>(value.bytes.data());
      case ValueKind::kBool:
        return static_cast<unsigned char>(value.bytes[0]);
      case ValueKind::kDouble: {
        double d = ReadLe<double>(value.bytes.data());
        if (!IsWholeInt64(d)) {
          Fail(value, "group code " + std::to_string(value.code) + " is not a whole number");
        }
        return static_cast<std::int64_t>(d);
      }
      default:
        Fail(value, "group code " + std::to_string(value.code) + " is not a number");
    }
  }
  std::string_view text = Trim(value.bytes);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
    // Some writers put "1.0" where a whole number belongs; accept exact whole doubles.
    double d = 0.0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (!text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size() &&
        IsWholeInt64(d)) {
      return static_cast<std::int64_t>(d);
    }
    Fail(value, "bad integer \"" + Printable(value.bytes) + "\" for group code " +
                    std::to_string(value.code));
  }
  return v;
}

// Each value read from a mapped file is checked after the read: a read of a page that another
// program cut off found zeros, and fails here instead of passing them on.
double DxfFile::Double(const TagValue& value) const {
  const double v = ReadDouble(value);
  if (AnyMappingCutShort()) RequireWhole();
  return v;
}

std::int64_t DxfFile::Integer(const TagValue& value) const {
  const std::int64_t v = ReadInteger(value);
  if (AnyMappingCutShort()) RequireWhole();
  return v;
}

std::uint64_t DxfFile::Handle(const TagValue& value) const {
  const std::uint64_t v = ReadHandle(value);
  if (AnyMappingCutShort()) RequireWhole();
  return v;
}

std::string DxfFile::Text(const TagValue& value) const {
  std::string v = ReadText(value);
  if (AnyMappingCutShort()) RequireWhole();
  return v;
}

bool DxfFile::Bool(const TagValue& value) const { return Integer(value) != 0; }

std::uint64_t DxfFile::ReadHandle(const TagValue& value) const {
  std::string_view text = Trim(value.bytes);
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
    Fail(value, "bad handle \"" + Printable(value.bytes) + "\" for group code " +
                    std::to_string(value.code));
  }
  return v;
}

namespace {

// True when the bytes read as themselves: ASCII without the backslash that starts a \U+ or \M+
// escape and without the caret of a control character. Eight bytes at a time: a byte with its
// high bit set, or one that equals '\\' or '^' (zero after the exclusive or), shows in the high
// bits.
bool ReadsAsItself(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const auto hasZeroByte = [](std::uint64_t w) { return (w - kOnes) & ~w & kHighBits; };
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if ((word & kHighBits) != 0 || hasZeroByte(word ^ ('\\' * kOnes)) != 0 ||
        hasZeroByte(word ^ ('^' * kOnes)) != 0) {
      return false;
    }
  }
  // The last bytes (most layer and type names have no more than these) four at a time, then
  // one by one.
  constexpr std::uint32_t kOnes4 = 0x01010101u;
  constexpr std::uint32_t kHighBits4 = 0x80808080u;
  const auto hasZeroByte4 = [](std::uint32_t w) { return (w - kOnes4) & ~w & kHighBits4; };
  if (i + 4 <= bytes.size()) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if ((word & kHighBits4) != 0 || hasZeroByte4(word ^ ('\\' * kOnes4)) != 0 ||
        hasZeroByte4(word ^ ('^' * kOnes4)) != 0) {
      return false;
    }
    i += 4;
  }
  for (; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80 || byte == '\\' || byte == '^') return false;
  }
  return true;
}

}  // namespace

std::string DxfFile::ReadText(const TagValue& value) const {
  // Most texts need neither conversion nor escapes resolved, and are copied as they are.
  if (value.form == ValueForm::kCanonical || ReadsAsItself(value.bytes)) {
    return std::string(value.bytes);
  }
  std::string decoded = codec_.Decode(value.bytes);
  if (decoded.find('^') == std::string::npos) return decoded;
  // Caret escapes of control characters: ^I tab, ^J line feed, ^M carriage return, "^ " caret.
  std::string out;
  out.reserve(decoded.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == '^' && i + 1 < decoded.size()) {
      char c = decoded[i + 1];
      if (c == 'I' || c == 'J' || c == 'M' || c == ' ') {
        out += c == 'I' ? '\t' : c == 'J' ? '\n' : c == 'M' ? '\r' : '^';
        ++i;
        continue;
      }
    }
    out += decoded[i];
  }
  return out;
}

std::string_view DxfFile::TextView(const TagValue& value, std::string& buffer) const {
  std::string_view text = value.bytes;
  if (value.form != ValueForm::kCanonical && !ReadsAsItself(text)) {
    buffer = ReadText(value);
    text = buffer;
  }
  if (AnyMappingCutShort()) RequireWhole();
  return text;
}

std::size_t DxfFile::TagEnd(std::size_t index) const {
  const Tag& t = tags_[index];
  std::size_t p = t.offset + t.length;
  if (style_.flavour == Flavour::kBinary) {
    ValueKind kind = KindOfCode(t.code);
    return (kind == ValueKind::kString || kind == ValueKind::kHandle) ? p + 1 : p;
  }
  if (p < buffer_.size() && buffer_.data()[p] == '\r') ++p;
  if (p < buffer_.size() && buffer_.data()[p] == '\n') ++p;
  return p;
}

std::size_t DxfFile::TagBegin(std::size_t index) const {
  if (style_.flavour == Flavour::kBinary) {
    if (index == 0) return kBinarySentinel.size();
    return TagEnd(index - 1);
  }
  // The code line ends just before the value line starts.
  std::size_t valueStart = tags_[index].offset;
  if (valueStart == 0) return 0;
  std::size_t codeEnd = valueStart - 1;  // the '\n' of the code line
  std::size_t p = codeEnd;
  while (p > 0 && buffer_.data()[p - 1] != '\n') --p;
  if (p == 0 && buffer_.View().substr(0, kBom.size()) == kBom) p = kBom.size();
  return p;
}

}  // namespace korvelin::engine::dxf
