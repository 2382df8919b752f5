// Saving as a drawing program does: a drawing in use opens read-only for a second opener, a
// write-protected drawing still opens for reading but is not saved, and a drawing whose handles
// are used up takes nothing new. Each refusal names the drawing and leaves it as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <regex>
#include <vector>

#include "engine/host/document_state.h"
#include "host/host_error.h"
#include "host_fixture.h"

namespace korvelin::engine::testing {
namespace {

using ::testing::HasSubstr;

// Tries saves that must be refused and checks that the file on disk keeps its bytes, then fills a
// drawing up to the point where it accepts no more entities. CloseFailure turns the outcome of
// Close(true) into text, the error's message or "saved", so an unexpected success shows up as a
// failed comparison. After a refused save the document is still open, so the tests end it with
// Close(false), which drops the changes. Access is settled when a drawing is opened, which makes
// the order of opening and closing part of what is tested.
std::string CloseFailure(host::AcadDocument& document) {
  try {
    document.Close(true);
  } catch (const host::HostError& error) {
    return error.what();
  }
  return "saved";
}

TEST_F(HostTest, ADrawingInUseOpensReadOnlyForTheSecondOpener) {
  const std::string path = (folder_ / "basics.dxf").string();
  const std::string original = ReadBytes(path);
  // The order of opening decides: the first document gets the drawing for writing, the later two
  // read-only.
  auto first = Open();
  auto second = Open();
  auto third = Open();
  second->ModelSpace()->AddMText({0, 0, 0}, 10, "second");
  EXPECT_EQ(CloseFailure(*second),
            "cannot save drawing " + path +
                ": another program has it open for writing, so this run opened it read-only; it "
                "is left as it was and this run's changes are not saved");
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_EQ(second->FullName(), path);  // still open, as after any failed save
  // Both read-only documents are closed while the first is still open, so its save below also
  // shows that their closing does not take away its hold on the drawing.
  second->Close(false);
  third->Close(false);  // reading and closing unsaved go on as usual

  first->ModelSpace()->AddMText({0, 0, 0}, 10, "first");
  first->Close(true);
  EXPECT_THAT(ReadBytes(path), HasSubstr("first"));
  // Closed, the drawing is free again.
  auto next = Open();
  // A successful save, not just a successful open, proves that the first document gave up its hold
  // when it closed.
  next->ModelSpace()->AddMText({0, 0, 0}, 10, "next");
  next->Close(true);
  EXPECT_THAT(ReadBytes(path), HasSubstr("next"));
}

TEST_F(HostTest, ADrawingReplacedByAnotherProgramIsNotSavedOver) {
  const std::string path = (folder_ / "basics.dxf").string();
  auto document = Open();
  document->ModelSpace()->AddMText({0, 0, 0}, 10, "mine");
  // Read from disk, so it lacks the unsaved "mine". The appended 999 group is a DXF comment, which
  // makes these bytes differ from the ones that were opened.
  const std::string theirs = ReadBytes(path) + "999\nsaved by another program\n";
  std::ofstream(folder_ / "theirs.dxf", std::ios::binary) << theirs;
  // The rename puts a different file under the same path instead of rewriting the opened one, so
  // the path alone cannot reveal the change.
  std::filesystem::rename(folder_ / "theirs.dxf", path);
  EXPECT_THAT(CloseFailure(*document), HasSubstr("another program replaced it after this run "
                                                 "opened it"));
  EXPECT_EQ(ReadBytes(path), theirs);
  document->Close(false);
}

TEST_F(HostTest, AWriteProtectedDrawingOpensForReadingButIsNotSaved) {
  const std::string path = (folder_ / "basics.dxf").string();
  // Only the file loses its write permission; the folder keeps its own, so the clean-up can still
  // remove the drawing.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string original = ReadBytes(path);
  auto document = Open();
  auto set = document->SelectionSets()->Add("all");
  set->Select(host::kSelectAll, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_GT(set->Count(), 0);
  // The addition is accepted in memory; the refusal comes only when saving.
  document->ModelSpace()->AddMText({0, 0, 0}, 10, "unsaved");
  EXPECT_EQ(CloseFailure(*document),
            "cannot save drawing " + path + ": it is read-only; it is left as it was");
  EXPECT_EQ(ReadBytes(path), original);
  document->Close(false);
}

TEST_F(HostTest, ADrawingWithoutFreeHandlesTakesNothingNew) {
  const std::string path = (folder_ / "basics.dxf").string();
  // Sets the seed to sixteen F digits, the largest 64-bit handle. In the replacement, $$ is a
  // literal dollar sign and $1 puts back the captured group code line with its own spacing and
  // line ends.
  const std::string exhausted =
      std::regex_replace(ReadBytes(path), std::regex("\\$HANDSEED(\r?\n *5\r?\n)[0-9A-Fa-f]+"),
                         "$$HANDSEED$1FFFFFFFFFFFFFFFF");
  // Guards against a pattern that matched nothing, which would leave an ordinary drawing and make
  // the test meaningless.
  ASSERT_NE(exhausted.find("FFFFFFFFFFFFFFFF"), std::string::npos);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << exhausted;
  auto document = Open();
  try {
    document->ModelSpace()->AddMText({0, 0, 0}, 10, "no room");
    FAIL() << "added an entity without a free handle";
  } catch (const host::HostError& error) {
    EXPECT_EQ(std::string(error.what()),
              "drawing " + path +
                  " has no free handle left ($HANDSEED is at the largest handle), so nothing can "
                  "be added to it");
  }
  EXPECT_THROW(
      document->ModelSpace()->AddRaster((folder_ / "picture.png").string(), {0, 0, 0}, 1, 0),
      host::HostError);
  // With both additions refused there is nothing to save, so closing with saving must succeed and
  // leave the file the same byte for byte.
  document->Close(true);
  EXPECT_EQ(ReadBytes(path), exhausted);
}

TEST_F(HostTest, ARunAddsAtMostTheEntityLimit) {
  auto document = Open();
  auto model = document->ModelSpace();
  // These additions must all succeed; the limit is reached exactly, and the next entity is the
  // first one too many.
  for (std::size_t k = 0; k < kMaxAddedEntities; ++k) model->AddMText({0, 0, 0}, 10, "x");
  // Texts and pictures count towards one limit: the picture is refused although only texts were
  // added before it.
  for (const auto& add : std::vector<std::function<void()>>{
           [&] {
             model->AddMText({0, 0, 0}, 10, "one too many");
           },
           [&] {
             model->AddRaster((folder_ / "picture.png").string(), {0, 0, 0}, 1, 0);
           }}) {
    try {
      add();
      ADD_FAILURE() << "an entity beyond the limit was added";
    } catch (const host::HostError& error) {
      EXPECT_THAT(error.what(), HasSubstr((folder_ / "basics.dxf").string() +
                                          " has received 100000 new entities since it was "
                                          "opened, the most one run may add"));
    }
  }
  // Closed without saving, since only the counting matters here and not a file with that many
  // texts.
  document->Close(false);
}

}  // namespace
}  // namespace korvelin::engine::testing
