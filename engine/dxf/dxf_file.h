// A loaded DXF file: the whole file's bytes and the tags that point into them.
//
// Loading maps the file (file_bytes.h) and scans it once (ASCII or binary), storing per tag only
// its code and the place of its value; numbers are parsed and strings decoded only when asked
// for. 999 comments and anything after `0 EOF` are not tags, but stay in the buffer so a
// lossless save copies them. A DxfFile is the tags tier: it knows nothing of sections or
// entities (structure.h groups them). It is immutable after loading; reading from several
// threads is safe except for Text(), which uses the file's TextCodec (not shareable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/uninitialised_allocator.h"
#include "engine/dxf/file_bytes.h"
#include "engine/dxf/tag.h"
#include "engine/dxf/text_codec.h"

namespace korvelin::engine::dxf {

enum class Flavour : std::uint8_t { kAscii, kBinary };

// How the file writes its tags; the writer emits new tags the same way.
struct FileStyle {
  Flavour flavour = Flavour::kAscii;
  bool crlf = false;              // ASCII: line ending of the first line
  bool rightAlignedCodes = true;  // ASCII: codes padded to three characters ("  0", " 10")
  int codeWidth = 2;              // binary: 1 (AC1009 and older, FF escape) or 2 bytes
};

// The versions the engine reads and writes, by their $ACADVER text.
bool IsSupportedVersion(std::string_view acadVer);

class DxfFile {
 public:
  // Reads and scans `path`. Throws DxfError when the file is missing or unreadable, is not a
  // DXF, has an unsupported version or is damaged (odd line count, bad group code, truncated
  // binary value); the description names the file and the line or byte offset.
  static DxfFile Load(const std::filesystem::path& path);
  // Scans `bytes` as if read from a file called `name` (for snippets and tests).
  static DxfFile FromBytes(std::string bytes, std::string name);

  // The file's name as given to Load, used in every error description.
  const std::string& Name() const { return name_; }
  std::string_view Bytes() const { return buffer_.View(); }
  // True when another program cut the file short while it was mapped (file_bytes.h): the bytes
  // it lost read as zeros. Cheap; the typed readers below check it after each read.
  bool CutShort() const { return buffer_.CutShort(); }
  // Empty while the bytes are still the file's, otherwise how they stopped being so
  // (FileBytes::Changed).
  std::string Changed() const { return buffer_.Changed(); }
  // Drops the pages of a piece of a mapped file (FileBytes::DropMappedPages).
  void DropMappedPages(std::size_t part = 0, std::size_t parts = 1) const {
    buffer_.DropMappedPages(part, parts);
  }
  // Throws DxfError naming the file and what happened to it when CutShort().
  void RequireWhole() const;
  const FileStyle& Style() const { return style_; }

  std::span<const Tag> Tags() const { return tags_; }
  std::size_t TagCount() const { return tags_.size(); }
  int Code(std::size_t index) const { return tags_[index].code; }
  TagValue Value(std::size_t index) const;
  // The value bytes as stored (ASCII text or binary bytes), undecoded.
  std::string_view Raw(std::size_t index) const;

  // $ACADVER ("AC1015"; "AC1009" when the header does not say) and its number (1015).
  const std::string& Version() const { return version_; }
  int VersionNumber() const { return versionNumber_; }
  // $DWGCODEPAGE as written ("ANSI_1252"; "ANSI_1252" when absent).
  const std::string& CodePage() const { return codePage_; }
  const TextCodec& Codec() const { return codec_; }

  // Typed values. Each throws DxfError naming the file and the value's line or byte offset when
  // the value is not of the asked kind or not a number. Text() decodes to UTF-8.
  double Double(const TagValue& value) const;
  std::int64_t Integer(const TagValue& value) const;
  bool Bool(const TagValue& value) const;
  std::uint64_t Handle(const TagValue& value) const;
  std::string Text(const TagValue& value) const;
  double Double(std::size_t index) const { return Double(Value(index)); }
  std::int64_t Integer(std::size_t index) const { return Integer(Value(index)); }
  bool Bool(std::size_t index) const { return Bool(Value(index)); }
  std::uint64_t Handle(std::size_t index) const { return Handle(Value(index)); }
  std::string Text(std::size_t index) const { return Text(Value(index)); }
  // The same text as Text() without a copy when the bytes read as themselves (plain ASCII
  // without escapes or carets): a view of the file's bytes, else of `buffer`, which the decoded
  // text is put in. Throws like Text().
  std::string_view TextView(const TagValue& value, std::string& buffer) const;
  std::string_view TextView(std::size_t index, std::string& buffer) const {
    return TextView(Value(index), buffer);
  }

  // Byte offset of the first byte of tag `index` (its code) and just past its last byte (past
  // the line ending, the NUL or the fixed-size value).
  std::size_t TagBegin(std::size_t index) const;
  std::size_t TagEnd(std::size_t index) const;

  // "name, line 12" (ASCII, the value's line) or "name, byte offset 345" (binary); for a
  // canonical value just the file name.
  std::string Where(const TagValue& value) const;
  std::string Where(std::size_t index) const { return Where(Value(index)); }
  // Throws DxfError "<what> (<Where(value)>)".
  [[noreturn]] void Fail(const TagValue& value, std::string_view what) const;

 private:
  DxfFile(FileBytes buffer, std::string name);
  static DxfFile Scanned(DxfFile file);
  void Scan();
  void ScanAscii(std::size_t start);
  // Scans the tags whose code line starts in [pos, end), `line` being the number of the code
  // line at pos, into out (room for `slots`); returns how many. `first`: the first tag must be
  // 0/SECTION. Sets `eof` when it stopped at 0/EOF.
  std::size_t ScanAsciiLines(std::size_t pos, std::size_t end, std::size_t line, bool first,
                             Tag* out, std::size_t slots, bool& eof) const;
  void ScanBinary();
  void DetectVersionAndEncoding();
  // The typed readers before the check that what they read was still the file's.
  double ReadDouble(const TagValue& value) const;
  std::int64_t ReadInteger(const TagValue& value) const;
  std::uint64_t ReadHandle(const TagValue& value) const;
  std::string ReadText(const TagValue& value) const;

  std::string name_;
  FileBytes buffer_;
  std::vector<Tag, UninitialisedAllocator<Tag>> tags_;
  FileStyle style_;
  std::string version_ = "AC1009";
  int versionNumber_ = 1009;
  std::string codePage_ = "ANSI_1252";
  TextCodec codec_{"ANSI_1252", false};
};

}  // namespace korvelin::engine::dxf
