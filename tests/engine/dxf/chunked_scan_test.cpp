// Files of many megabytes are scanned in chunks on several threads: the tags, the errors with
// their lines, and the end at 0/EOF must be those of a scan from the front, wherever the chunks
// happen to be cut (inside a comment, between a code and its value, inside a long value).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/dxf_file.h"

namespace korvelin::engine::dxf {
namespace {

struct Expected {
  int code;
  std::string value;
};

// About `megabytes` of entities between a header and EOF, with comments, values of every
// length up to a megabyte, and codes padded or not; `expected` receives every tag in order.
std::string LargeFile(int megabytes, std::string_view eol, std::vector<Expected>& expected) {
  std::string out;
  auto tag = [&](int code, std::string value, bool padded = true) {
    std::string c = std::to_string(code);
    if (padded) c.insert(0, c.size() < 3 ? 3 - c.size() : 0, ' ');
    out += c;
    out += eol;
    out += value;
    out += eol;
    if (code != 999) expected.push_back({code, std::move(value)});
  };
  tag(0, "SECTION");
  tag(2, "ENTITIES");
  for (int i = 0; out.size() < static_cast<std::size_t>(megabytes) << 20; ++i) {
    tag(0, "TEXT");
    tag(8, "LAYER_" + std::to_string(i % 7), i % 3 != 0);
    tag(10, std::to_string(i * 0.5));
    if (i % 11 == 0) tag(999, "comment " + std::to_string(i));
    // Now and then a long value, so that some chunk boundary falls inside one.
    tag(1, i % 4001 == 0 ? std::string(std::size_t{1} << 20, 'v') : "text " + std::to_string(i));
  }
  tag(0, "ENDSEC");
  tag(0, "EOF");
  return out;
}

void ExpectTags(const DxfFile& file, const std::vector<Expected>& expected) {
  ASSERT_EQ(file.TagCount(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (file.Code(i) != expected[i].code || file.Raw(i) != expected[i].value) {
      FAIL() << "tag " << i << ": " << file.Code(i) << " \"" << file.Raw(i).substr(0, 40)
             << "\", expected " << expected[i].code << " \"" << expected[i].value.substr(0, 40)
             << "\"";
    }
  }
}

TEST(ChunkedScan, TagsAreThoseOfAScanFromTheFront) {
  for (std::string_view eol : {std::string_view("\n"), std::string_view("\r\n")}) {
    SCOPED_TRACE(eol.size() == 1 ? "LF" : "CRLF");
    std::vector<Expected> expected;
    std::string text = LargeFile(24, eol, expected);
    DxfFile file = DxfFile::FromBytes(text, "large.dxf");
    ExpectTags(file, expected);
    EXPECT_EQ(file.Style().crlf, eol.size() == 2);
  }
}

TEST(ChunkedScan, MappedFileReadsAsTheSameBytes) {
  std::vector<Expected> expected;
  const std::string text = LargeFile(12, "\n", expected);
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("korvelin_chunked_scan_" + std::to_string(::getpid()) + ".dxf");
  std::ofstream(path, std::ios::binary) << text;
  {
    DxfFile file = DxfFile::Load(path);
    EXPECT_EQ(file.Bytes(), text);
    ExpectTags(file, expected);
    DxfFile moved = std::move(file);
    EXPECT_EQ(moved.Raw(moved.TagCount() - 1), "EOF");
  }
  std::filesystem::remove(path);
}

TEST(ChunkedScan, FirstFailureAndEofAreThoseOfTheWholeFile) {
  std::vector<Expected> expected;
  const std::string text = LargeFile(24, "\n", expected);
  // The code line of a tag well inside the file, by its number in the file.
  auto codeLineOf = [&](std::size_t tag) {
    std::size_t line = 1, seen = 0, pos = 0;
    while (seen < tag) {
      const bool comment = text.compare(pos, 4, "999\n") == 0;
      pos = text.find('\n', text.find('\n', pos) + 1) + 1;
      line += 2;
      if (!comment) ++seen;
    }
    return std::pair(line, pos);
  };
  const auto [earlyLine, earlyPos] = codeLineOf(expected.size() / 3);
  const auto [lateLine, latePos] = codeLineOf(expected.size() * 3 / 4);

  {
    SCOPED_TRACE("two bad codes: the earlier is reported");
    std::string broken = text;
    // Later first, so that the earlier place stays where it was.
    broken.replace(latePos, broken.find('\n', latePos) - latePos, "x10");
    broken.replace(earlyPos, broken.find('\n', earlyPos) - earlyPos, "y10");
    try {
      DxfFile::FromBytes(broken, "broken.dxf");
      FAIL() << "no error";
    } catch (const DxfError& e) {
      EXPECT_NE(std::string(e.what()).find("\"y10"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(earlyLine) + ")"),
                std::string::npos)
          << e.what();
    }
  }
  {
    SCOPED_TRACE("EOF early, then megabytes that are no DXF");
    std::string cut = text.substr(0, earlyPos) + "  0\nEOF\n";
    while (cut.size() < text.size()) cut += "not a group code\n";
    DxfFile file = DxfFile::FromBytes(cut, "cut.dxf");
    EXPECT_EQ(file.Raw(file.TagCount() - 1), "EOF");
    EXPECT_EQ(file.TagCount(), expected.size() / 3 + 1);
  }
}

}  // namespace
}  // namespace korvelin::engine::dxf
