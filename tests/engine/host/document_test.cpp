// Opening and closing drawings, entity names, texts and hyperlinks through the host interface.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/drawing/drawing.h"
#include "engine/dxf/drawing_lock.h"
#include "host/host_error.h"
#include "host_fixture.h"

namespace korvelin::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(HostTest, OpenReportsTheAbsolutePathWithItsExtension) {
  // The bare name below is resolved against the working directory, which belongs to the whole
  // process and not just to this test.
  std::filesystem::current_path(folder_);
  auto document = application_->Documents()->Open("basics.dxf");
  EXPECT_EQ(document->FullName(), (folder_ / "basics.dxf").string());
  EXPECT_EQ(document->ActiveSpace(), host::kModelSpace);
}

TEST_F(HostTest, OpenOfAMissingOrBrokenFileNamesTheFile) {
  try {
    application_->Documents()->Open((folder_ / "absent.dxf").string());
    // FAIL returns from the test at once, so reaching the code after the handler means the error
    // was thrown.
    FAIL() << "a missing drawing opened";
  } catch (const host::HostError& error) {
    EXPECT_THAT(error.what(), HasSubstr("absent.dxf"));
  }
  // Group code 10 is a coordinate and needs a number, which "x" is not. The unnamed stream is
  // destroyed at the end of the statement, so the file is complete on disk before Open reads it.
  std::ofstream(folder_ / "broken.dxf") << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nx\n";
  EXPECT_THROW(application_->Documents()->Open((folder_ / "broken.dxf").string()), host::HostError);
}

TEST_F(HostTest, OpenNamesWhatTheFileIsAndTheSystemsReason) {
  struct Case {
    std::string path;
    std::string message;
  };
  // The directory carries the drawing extension, so only a look at the file's type can tell it
  // apart.
  std::filesystem::create_directory(folder_ / "folder.dxf");
  const Case cases[] = {
      {(folder_ / "folder.dxf").string(), ": is a directory, not a regular file"},
      {"/dev/null", ": is a character device, not a regular file"},
      {(folder_ / "absent.dxf").string(), ": No such file or directory"},
  };
  for (const Case& c : cases) {
    try {
      application_->Documents()->Open(c.path);
      // Unlike FAIL, this records the failure and lets the remaining cases run.
      ADD_FAILURE() << c.path << " opened";
    } catch (const host::HostError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot open drawing " + c.path + c.message);
    }
  }
}

// An array insert is a multi-insert, not a block reference; a hyperlink with an empty address
// (only a named location) is still the entity's first hyperlink.
TEST_F(HostTest, MultiInsertsAndHyperlinksWithoutAddress) {
  // The counts precede the extended data because extended data ends an entity in DXF; a group 70
  // after it would be out of place.
  auto insert = [](const std::string& counts, const std::string& xdata) {
    return "  0\nINSERT\n  8\nF\n  2\nB\n 10\n0\n 20\n0\n" + counts + xdata;
  };
  // In PE_URL data the first 1000 string is the address; the braces hold the description and then
  // the named location.
  const std::string link = "1001\nPE_URL\n1000\n\n1002\n{\n1000\ndescr\n1000\nSheet 1\n1002\n}\n";
  // The APPID table registers PE_URL, the application name under which the first insert's extended
  // data is filed.
  std::ofstream(folder_ / "inserts.dxf")
      << "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nAPPID\n 70\n1\n  0\nAPPID\n  2\nPE_URL\n"
         " 70\n0\n  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n"
         "  2\nB\n 70\n0\n 10\n0\n 20\n0\n  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\n"
         "ENTITIES\n"
      << insert("", link) << insert(" 70\n1\n 71\n1\n", "") << insert(" 70\n3\n", "")
      << insert(" 71\n2\n", "") << "  0\nENDSEC\n  0\nEOF\n";
  auto document = Open("inserts.dxf");
  auto set = document->SelectionSets()->Add("all");
  set->Select(host::kSelectAll, std::nullopt, std::nullopt, std::nullopt);
  // Explicit counts of 1 by 1 still make a plain reference, as the second insert shows. Three
  // columns alone, or two rows alone, are enough for a multi-insert.
  EXPECT_THAT(Names(*set), ElementsAre("AcDbBlockReference", "AcDbBlockReference",
                                       "AcDbMInsertBlock", "AcDbMInsertBlock"));
  ASSERT_EQ(set->Item(0)->Hyperlinks()->Count(), 1);
  EXPECT_EQ(set->Item(0)->Hyperlinks()->Item(0)->URL(), "");
  EXPECT_EQ(set->Item(1)->Hyperlinks()->Count(), 0);
  EXPECT_THROW(set->Item(1)->Hyperlinks()->Item(0), host::HostError);
}

TEST_F(HostTest, EntitiesReportNamesTextsAndHyperlinks) {
  auto document = Open();
  auto set = document->SelectionSets()->Add("all");
  set->Select(host::kSelectAll, std::nullopt, std::nullopt, LayerFilter("visible"));
  // An ASSERT because the lines below address the items by position.
  ASSERT_THAT(Names(*set), ElementsAre("AcDbText", "AcDbMText", "AcDbLine"));
  EXPECT_EQ(set->Item(0)->TextString(), "alpha");
  EXPECT_EQ(set->Item(1)->TextString(), "{\\fArial;beta}");  // format codes kept
  // A LINE has no text, and asking for it is an error rather than an empty answer.
  EXPECT_THROW(set->Item(2)->TextString(), host::HostError);
  EXPECT_EQ(set->Item(0)->Hyperlinks()->Count(), 0);
  EXPECT_THROW(set->Item(0)->Hyperlinks()->Item(0), host::HostError);

  // Only the block reference casts to AcadBlockReference, only the MTEXT to AcadMText.
  EXPECT_EQ(std::dynamic_pointer_cast<host::AcadBlockReference>(set->Item(0)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<host::AcadMText>(set->Item(1)), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<host::AcadMText>(set->Item(0)), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<host::AcadRasterImage>(set->Item(1)), nullptr);

  // Emptied before reuse, so that the loop below sees only what the second filter selects.
  set->Clear();
  set->Select(host::kSelectAll, std::nullopt, std::nullopt, LayerFilter("ZERVIK_FRAME_LAYER"));
  std::shared_ptr<host::AcadBlockReference> frame;
  // Other kinds of entity may share the layer, so the loop takes the first item that casts to a
  // block reference and then stops.
  for (int i = 0; i < set->Count() && !frame; ++i) {
    frame = std::dynamic_pointer_cast<host::AcadBlockReference>(set->Item(i));
  }
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->ObjectName(), "AcDbBlockReference");
  EXPECT_EQ(frame->Hyperlinks()->Count(), 1);
  EXPECT_EQ(frame->Hyperlinks()->Item(0)->URL(), "FRAME_1");
  EXPECT_EQ(frame->InsertionPoint(), (Point{200, 200, 0}));
}

// Whether the closed drawing's memory is freed at the close or left to the end of the process,
// the close releases the drawing's lock and every object of the document fails after it.
TEST_F(HostTest, EveryObjectOfAClosedDocumentFails) {
  // The freeing pass comes first because the call in the second pass changes the application, and
  // nothing here changes it back.
  for (const bool leaveToProcessEnd : {false, true}) {
    SCOPED_TRACE(leaveToProcessEnd ? "left to the process end" : "freed at the close");
    if (leaveToProcessEnd) application_->LeaveClosedDrawingsToProcessEnd();
    auto document = Open();
    // One object of each kind is fetched while the drawing is open; the shared pointers outlive
    // the close, so each later call reaches an object whose drawing is gone.
    auto sets = document->SelectionSets();
    auto set = sets->Add("s");
    set->Select(host::kSelectAll, std::nullopt, std::nullopt, LayerFilter("Visible"));
    auto entity = set->Item(0);
    auto model = document->ModelSpace();
    auto layers = document->Layers();
    document->Close(std::nullopt);

    // The message is checked once, here; the calls that follow check only that the error is a
    // HostError.
    try {
      set->Count();
      FAIL() << "a closed drawing's selection set answered";
    } catch (const host::HostError& error) {
      EXPECT_THAT(error.what(), HasSubstr("the drawing is closed"));
    }
    EXPECT_THROW(entity->ObjectName(), host::HostError);
    EXPECT_THROW(sets->Item("s"), host::HostError);
    EXPECT_THROW(model->AddMText({0, 0, 0}, 10, "x"), host::HostError);
    EXPECT_THROW(layers->Count(), host::HostError);
    EXPECT_THROW(document->FullName(), host::HostError);
    // Closing twice is an error too, not a silent no-op.
    EXPECT_THROW(document->Close(false), host::HostError);
    EXPECT_THROW(application_->ZoomExtents(), host::HostError);  // nothing open any more
    // The test takes the lock itself, which can only succeed once the document has let go of it.
    EXPECT_EQ(dxf::DrawingLock::TryAcquire(folder_ / "basics.dxf").GetState(),
              dxf::DrawingLock::State::kHeld);
  }
}

TEST_F(HostTest, CloseWithoutSavingLeavesTheFileAsItWas) {
  const std::string before = ReadBytes(folder_ / "basics.dxf");
  // An explicit false and no answer at all must both discard the changes. Since neither writes the
  // file, the bytes read once at the top serve both rounds.
  for (std::optional<bool> save : {std::optional<bool>(false), std::optional<bool>()}) {
    auto document = Open();
    // Two different changes are made, to the active space and to the entities, so that a save
    // would have something to write.
    document->SetActiveSpace(host::kPaperSpace);
    document->ModelSpace()->AddMText({0, 0, 0}, 10, "discarded");
    document->Close(save);
    EXPECT_EQ(ReadBytes(folder_ / "basics.dxf"), before);
  }
}

TEST_F(HostTest, ZoomExtentsCentersTheActiveViewOnTheModelSpace) {
  auto document = Open();
  application_->ZoomExtents();
  // Saving and reopening from disk shows that the view was written to the file and not merely
  // changed in memory.
  document->Close(true);
  // Model space runs from the TEXT at (10, 10) to the LINE ending at (310, 310).
  auto drawing = drawing::Drawing::Open(folder_ / "basics.dxf");
  const drawing::View& view = drawing->ActiveView();
  // The middle of 10 and 310 is 160. The slack of 1 leaves room for the text's glyphs, whose box
  // need not start exactly at its insertion point.
  EXPECT_NEAR(view.center.x, 160, 1.0);
  EXPECT_NEAR(view.center.y, 160, 1.0);
  // The model is about 300 high, and the view must show all of it; it may be taller, so there is
  // only a lower bound.
  EXPECT_GE(view.height, 299.0);
}

}  // namespace
}  // namespace korvelin::engine::testing
