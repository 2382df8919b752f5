// A drawing large enough to be mapped, cut short by another process while a run has it open:
// the run ends with an error naming the drawing instead of dying on a bus error, and the file is
// left as that process left it (no save over it, no temporary file beside it).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/engine_application.h"
#include "fuzz/checks/temp_folder.h"
#include "host/host_error.h"
#include "host/running_instances.h"
#include "picker/picker.h"
#include "tests/support/files.h"

namespace korvelin::fuzz {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

enum class CutAt { kBeginScan, kBeginPick, kEndScan };

// Cuts the drawing short once, at the event it is told.
class CuttingSink : public picker::PickerEvents {
 public:
  CuttingSink(fs::path drawing, CutAt at, off_t size)
      : drawing_(std::move(drawing)), at_(at), size_(size) {}
  void OnBeginScan(std::int32_t) override { Cut(CutAt::kBeginScan); }
  void OnBeginPick(std::int32_t) override { Cut(CutAt::kBeginPick); }
  void OnEndScan() override { Cut(CutAt::kEndScan); }
  bool cut = false;

 private:
  void Cut(CutAt now) {
    if (now != at_ || cut) return;
    ASSERT_TRUE(korvelin::testing::TruncateFromAnotherProcess(drawing_, size_));
    cut = true;
  }
  fs::path drawing_;
  CutAt at_;
  off_t size_;
};

TEST(CutShortDrawing, RunEndsWithAnErrorNamingTheDrawingAndLeavesTheFileAlone) {
  struct Case {
    const char* what;
    CutAt at;
    off_t keep;
    bool sign;
    std::vector<std::string> description;
  };
  const std::vector<Case> cases = {
      // The frames' hyperlinks and texts lie beyond what is left: the next read finds them gone.
      {"before the frames are read, picking",
       CutAt::kBeginScan,
       4096,
       false,
       {"was cut short by another program (from ", " to 4096 bytes) while it was open",
        "incomplete"}},
      {"emptied while picking a frame, signing",
       CutAt::kBeginPick,
       0,
       true,
       {"was cut short by another program (from ", " to 0 bytes) while it was open"}},
      // Everything was read before the cut; the save refuses to write what it no longer has.
      {"after signing, before the save",
       CutAt::kEndScan,
       4096,
       true,
       {"cannot save drawing ", ": it was cut short by another program (from ",
        " to 4096 bytes) while it was open; it is left as it was"}},
  };
  const fs::path examples = KORVELIN_EXAMPLES;
  // The example followed by more than a mebibyte after its end, so that it is mapped.
  std::string drawing = ReadFile(examples / "example.dxf");
  for (int i = 0; i < 25000; ++i) drawing += "padding that keeps the drawing mapped, not read\n";
  ASSERT_GT(drawing.size(), std::size_t{1} << 20);
  const std::string signs = ReadFile(examples / "signs.xml");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const fs::path path = folder.Path() / "example.dxf";
    WriteFile(path, drawing);
    for (const char* name : {"PickConfig.xml", "signature.png"}) {
      fs::copy_file(examples / name, folder.Path() / name);
    }

    host::ScopedRegistration registration(host::kApplicationProgId,
                                          engine::EngineApplication::Create());
    std::string description;
    {
      picker::Picker picker;
      auto sink = std::make_shared<CuttingSink>(path, c.at, c.keep);
      picker.Advise(sink);
      try {
        picker.Excute(path.string(), (folder.Path() / "PickConfig.xml").string(), true, c.sign,
                      false, c.sign ? signs : "");
        EXPECT_TRUE(picker.HasErr());
        description = picker.ErrDescription();
      } catch (const std::exception& error) {
        description = error.what();
      }
      EXPECT_TRUE(sink->cut);
    }
    EXPECT_THAT(description, HasSubstr(path.string()));
    for (const std::string& part : c.description) EXPECT_THAT(description, HasSubstr(part));

    // As the other process left it: nothing saved over it, nothing left beside it.
    EXPECT_EQ(ReadFile(path), drawing.substr(0, static_cast<std::size_t>(c.keep)));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names,
                ::testing::UnorderedElementsAre("example.dxf", "PickConfig.xml", "signature.png"));
  }
}

}  // namespace
}  // namespace korvelin::fuzz
