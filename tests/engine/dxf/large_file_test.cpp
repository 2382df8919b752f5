// Large files are read on several threads: their tags are scanned in chunks of megabytes, and
// their entities grouped in slices. The tags, the records with their followers, the errors with
// their lines, and the end at 0/EOF must be those of a reading from the front, wherever the
// chunks and slices happen to be cut (inside a comment, between a code and its value, inside a
// long value, between an INSERT and its attributes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/structure.h"

namespace korvelin::engine::dxf {
namespace {

struct Expected {
  int code;
  std::string value;
};

// About `megabytes` of entities after a section head and up to EOF, with comments, short values
// and now and then one of a megabyte, and codes padded or not; `expected` receives every tag in
// order.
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
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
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

// Entities in a repeating pattern: a LINE; an INSERT with two ATTRIBs and a SEQEND; a POLYLINE
// with three VERTEXes and a SEQEND; an ATTRIB and a SEQEND that follow no INSERT (entities of
// their own). `handles[k]` is the handle text of the k-th top-level entity.
std::string ManyEntities(std::size_t patterns, std::vector<std::string>& types,
                         std::vector<std::size_t>& followers, std::vector<std::string>& handles) {
  std::string out = "  0\nSECTION\n  2\nENTITIES\n";
  std::size_t handle = 0x100;
  auto record = [&](std::string_view type, bool topLevel, std::size_t followerCount = 0) {
    std::string h = std::to_string(handle++);  // decimal digits are hex digits too
    out += "  0\n" + std::string(type) + "\n  5\n" + h + "\n  8\n0\n";
    if (!topLevel) return;
    types.emplace_back(type);
    followers.push_back(followerCount);
    handles.push_back(h);
  };
  for (std::size_t p = 0; p < patterns; ++p) {
    record("LINE", true);
    record("INSERT", true, 3);
    record("ATTRIB", false);
    record("ATTRIB", false);
    record("SEQEND", false);
    record("POLYLINE", true, 4);
    for (int v = 0; v < 3; ++v) record("VERTEX", false);
    record("SEQEND", false);
    record("ATTRIB", true);
    record("SEQEND", true);
  }
  out += "  0\nENDSEC\n  0\nEOF\n";
  return out;
}

TEST(LargeStructure, EntitiesAndFollowersAreThoseOfAReadingFromTheFront) {
  std::vector<std::string> types, handles;
  std::vector<std::size_t> followers;
  const std::string text = ManyEntities(20000, types, followers, handles);
  DxfFile file = DxfFile::FromBytes(text, "many.dxf");
  Structure s = Structure::Build(file);
  const std::span<const Record> entities = s.Entities();
  ASSERT_EQ(entities.size(), types.size());
  for (std::size_t k = 0; k < entities.size(); ++k) {
    const Record& r = entities[k];
    if (r.type != types[k] || r.followers.size() != followers[k] ||
        r.handle != std::stoull(handles[k], nullptr, 16)) {
      FAIL() << "entity " << k << ": " << r.type << " with " << r.followers.size()
             << " followers, expected " << types[k] << " with " << followers[k];
    }
  }
  EXPECT_EQ(entities[1].followers.back().type, "SEQEND");
  EXPECT_EQ(entities[2].followers[2].type, "VERTEX");
}

TEST(LargeStructure, FirstBadHandleInOrderFailsTheReading) {
  std::vector<std::string> types, handles;
  std::vector<std::size_t> followers;
  std::string text = ManyEntities(20000, types, followers, handles);
  // Break the handles of two entities, the later first so the earlier stays where it was.
  auto breakHandle = [&](std::size_t k) {
    const std::string needle = "  5\n" + handles[k] + "\n";
    const std::size_t at = text.find(needle);
    text.replace(at + 4, handles[k].size(), "XYZ");
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + at + 4, '\n')) + 1;
  };
  breakHandle(types.size() * 4 / 5);
  const std::size_t line = breakHandle(types.size() / 5);
  DxfFile file = DxfFile::FromBytes(text, "bad.dxf");
  try {
    Structure::Build(file);
    FAIL() << "no error";
  } catch (const DxfError& e) {
    EXPECT_NE(std::string(e.what()).find("bad handle \"XYZ\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("line " + std::to_string(line) + ")"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace korvelin::engine::dxf
