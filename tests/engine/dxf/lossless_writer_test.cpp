/*
 * Saving a drawing must change nothing but what was patched. An empty patch set has to give back
 * every input byte for byte, and a patched file has to keep the original bytes around the changes
 * and read back with the new values. Inserted tags take on the file's own line ending and code
 * padding. Last, a save that cannot reach its folder must throw and leave nothing behind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/lossless_writer.h"
#include "engine/dxf/structure.h"
#include "tests/engine/dxf/dxf_snippet.h"
#include "tests/support/files.h"

namespace korvelin::engine::dxf {
namespace {

namespace fs = std::filesystem;
using korvelin::testing::ReadBytes;

std::vector<fs::path> RoundTripInputs() {
  std::vector<fs::path> out;
  // There is no filter by extension, so whatever is put in the fixture folder is loaded as a
  // drawing.
  for (const auto& e : fs::directory_iterator(KORVELIN_DXF_FIXTURES)) out.push_back(e.path());
  // Drawings of Debian's librecad-data package, when installed.
  FILE* pipe = popen("dpkg -L librecad-data 2>/dev/null | grep -i '\\.dxf$'", "r");
  // Without dpkg or the package the pipe yields no lines, and the fixtures alone are tested.
  if (pipe != nullptr) {
    char line[4096];
    while (fgets(line, sizeof line, pipe) != nullptr) {
      std::string p(line);
      while (!p.empty() && (p.back() == '\n' || p.back() == '\r')) p.pop_back();
      // The package's list can name folders, or files deleted since; both are passed over.
      if (fs::is_regular_file(p)) out.emplace_back(p);
    }
    pclose(pipe);
  }
  return out;
}

TEST(LosslessWriter, UnchangedDrawingsSaveByteIdentical) {
  auto inputs = RoundTripInputs();
  // Keeps the test from passing on an empty or half-filled list.
  ASSERT_GE(inputs.size(), 9u);
  // Named per process: other test runs on the machine use the temporary folder too.
  fs::path out =
      fs::temp_directory_path() / ("korvelin_dxf_roundtrip_" + std::to_string(::getpid()) + ".dxf");
  for (const fs::path& p : inputs) {
    SCOPED_TRACE(p.string());
    DxfFile file = DxfFile::Load(p);
    // The result is dropped: this only requires that the structure of each input can be built
    // without an error.
    Structure::Build(file);
    // The temporaries live until the end of the full expression, so the pieces stay valid
    // throughout the save.
    SaveAtomically(out, PatchSet{}.RenderPieces(file).Pieces());
    ASSERT_EQ(ReadBytes(out), ReadBytes(p));
  }
  fs::remove(out);
}

TEST(LosslessWriter, OnlyPatchedBytesDiffer) {
  for (const char* flavour : {"r2000.dxf", "r2000_binary.dxf"}) {
    SCOPED_TRACE(flavour);
    DxfFile file = DxfFile::Load(std::string(KORVELIN_DXF_FIXTURES) + "/" + flavour);
    Structure s = Structure::Build(file);
    const Record& line = s.Entities().front();
    ASSERT_EQ(line.type, "LINE");
    std::size_t layer = FindCode(file, line.tags, 8);
    std::size_t x = FindCode(file, line.tags, 10);
    PatchSet patches;
    patches.ReplaceValue(layer, NewTag::String(8, "RENAMED"));
    patches.ReplaceValue(x, NewTag::Real(10, 0.25));
    // The record's tag range is half open, so end - 1 is its last tag and the POINT lands directly
    // behind the LINE.
    patches.InsertAfter(line.tags.end - 1, {NewTag::String(0, "POINT"), NewTag::Real(10, 1.5)});
    std::string out = patches.Render(file);
    std::string_view in = file.Bytes();

    // Saved piece by piece, the file is the rendered one.
    const fs::path saved = fs::temp_directory_path() / "korvelin_dxf_patched.dxf";
    SaveAtomically(saved, patches.RenderPieces(file).Pieces());
    EXPECT_EQ(ReadBytes(saved), out);
    fs::remove(saved);

    // Before the first change and after the last, the bytes are the original ones.
    std::size_t head = file.Tags()[layer].offset;
    // Counted from the end of the file, since the patches shift everything behind them by the
    // change in length.
    std::size_t tail = in.size() - file.TagEnd(line.tags.end - 1);
    EXPECT_EQ(out.substr(0, head), in.substr(0, head));
    EXPECT_EQ(std::string_view(out).substr(out.size() - tail), in.substr(in.size() - tail));

    DxfFile again = DxfFile::FromBytes(out, "patched.dxf");
    Structure s2 = Structure::Build(again);
    const Record& line2 = s2.Entities().front();
    EXPECT_EQ(again.Text(FindCode(again, line2.tags, 8)), "RENAMED");
    EXPECT_DOUBLE_EQ(again.Double(FindCode(again, line2.tags, 10)), 0.25);
    EXPECT_EQ(s2.Entities()[1].type, "POINT");
    // Replacing a value keeps the number of tags; only the POINT's two are added.
    EXPECT_EQ(again.TagCount(), file.TagCount() + 2);
  }
}

TEST(LosslessWriter, NewTagsFollowTheFilesLineEndingAndAlignment) {
  DXF_SNIPPET(file, testing::JoinLines({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"},
                                       "\r\n"));
  PatchSet patches;
  // Tag 1 is the section name, so the POINT goes in before ENDSEC. Its codes must come out
  // unpadded like the file's, and 2.0 as "2".
  patches.InsertAfter(1, {NewTag::String(0, "POINT"), NewTag::Real(10, 2.0)});
  EXPECT_EQ(patches.Render(file), testing::JoinLines({"0", "SECTION", "2", "ENTITIES", "0", "POINT",
                                                      "10", "2", "0", "ENDSEC", "0", "EOF"},
                                                     "\r\n"));
}

// Gives each test a fresh folder, named per process, that holds one existing drawing. The leading
// :: is needed because a plain testing here would find the snippet helpers' namespace.
class FailedSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("korvelin_failed_save_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = dir_ / "drawing.dxf";
    std::ofstream(target_, std::ios::binary) << "original bytes";
  }
  void TearDown() override {
    SetSaveHookForTesting({});
    fs::remove_all(dir_);
  }
  // Counts direct entries only, a subfolder as one, so a temporary file left in the folder raises
  // the number.
  std::size_t FilesInDir() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}));
  }
  fs::path dir_;
  fs::path target_;
};

TEST_F(FailedSave, FolderReplacedByAFileFailsCleanly) {
  fs::path folder = dir_ / "sub";
  fs::create_directory(folder);
  fs::path target = folder / "drawing.dxf";
  // The folder has to go first: a file cannot be created under its name while it exists.
  fs::remove(folder);
  std::ofstream(folder) << "now a file";
  EXPECT_THROW(SaveAtomically(target, "new bytes"), DxfError);
  EXPECT_EQ(ReadBytes(folder), "now a file");
  // The untouched drawing.dxf and the file now called sub.
  EXPECT_EQ(FilesInDir(), 2u);
}

}  // namespace
}  // namespace korvelin::engine::dxf
