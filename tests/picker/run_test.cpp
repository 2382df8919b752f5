// The run (Excute), the frame loop and the error state, through the test host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/failure.h"
#include "host/host_error.h"
#include "tests/picker/run_fixture.h"

namespace korvelin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives Excute against the test host and compares the returned document, the error state, the
// events at the sink and the calls the host logged. Entities go into Drawing() first, then Run()
// makes the call. In these tests an empty optional means the run gave up before scanning, while a
// scan that fails still returns a document with the frames appended up to then. The sink's events
// and the host's log add up over several runs, so tests that run twice clear them or expect the
// sums.
class RunTest : public RunFixture {};

TEST_F(RunTest, NoRunningHostReturnsNothingWithoutEvents) {
  // Without the registration no running application can be found, and the run ends before its
  // first call to the host, which is why the log stays empty.
  registration_.reset();
  const auto result = Run("");
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(picker_->HasErr());
  EXPECT_THAT(picker_->ErrDescription(), HasSubstr("AutoCAD.Application"));
  EXPECT_THAT(sink_->events, IsEmpty());
  EXPECT_THAT(host_.Log().Calls(), IsEmpty());
}

TEST_F(RunTest, DrawingThatCannotBeOpenedKeepsThePreviousResult) {
  Drawing().Add(Frame("A3", {0, 0, 0}));
  ASSERT_TRUE(Run(WriteConfig("pick.xml", kOneFrameConfig)).has_value());
  const std::string previous = picker_->GetResult();
  // The first run's events are dropped so that the check below sees only what the failing call
  // raised.
  sink_->events.clear();

  // Excute is called directly because Run always passes kDrawingPath.
  const auto result = picker_->Excute("missing.dwg", "", false, false, false, "");
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(picker_->HasErr());
  EXPECT_THAT(picker_->ErrDescription(), HasSubstr("missing.dwg"));
  EXPECT_THAT(sink_->events, IsEmpty());
  EXPECT_EQ(picker_->GetResult(), previous);
  // A result with a frame in it cannot be mistaken for a fresh, empty document, so the comparison
  // above really shows that the old one was kept.
  EXPECT_THAT(previous, HasSubstr("<Frame Type=\"A3\">"));
}

TEST_F(RunTest, FailureAfterOpeningLeavesTheDrawingOpenUntilDestruction) {
  // Zooming fails once the drawing is already open. The picker keeps its reference to it, and only
  // its destruction closes it.
  host_.Faults().Fail("Application.ZoomExtents", "zoom refused");
  EXPECT_FALSE(Run("").has_value());
  EXPECT_EQ(picker_->ErrDescription(), "zoom refused");
  EXPECT_TRUE(Drawing().open);
  EXPECT_EQ(host_.Log().Count("Document.Close"), 0u);

  picker_.reset();
  // Destruction passes no save argument, which the log shows as "omitted"; a run that reaches its
  // end passes true or false.
  EXPECT_THAT(host_.Log().Matching("Document.Close"), ElementsAre("Document.Close(omitted)"));
  EXPECT_FALSE(Drawing().open);
}

// The configuration path: blank means the default file in the module directory; anything else,
// surrounding spaces included, is taken as it is.
TEST_F(RunTest, ConfigurationPath) {
  Drawing().Add(Frame("A3", {0, 0, 0}));
  WriteConfig("PickConfig.xml", kOneFrameConfig);
  // " pick.xml" holds the frame, "pick.xml" does not: only the exact path finds it.
  WriteConfig(" pick.xml", kOneFrameConfig);
  WriteConfig("pick.xml", "<PickConfig/>");
  const auto previousDirectory = std::filesystem::current_path();
  // The named cases are relative paths, so the process has to stand in the folder. The blank ones
  // go through the module directory, which the fixture has set to the same folder.
  std::filesystem::current_path(folder_);

  struct Case {
    std::string pickCfgFile;
    bool findsFrame;
  };
  const Case cases[] = {{"", true}, {"   ", true}, {" pick.xml", true}, {"pick.xml", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pickCfgFile \"" + c.pickCfgFile + "\"");
    const auto result = Run(c.pickCfgFile);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(picker_->HasErr()) << picker_->ErrDescription();
    EXPECT_EQ(result->DocumentElement().ChildCount(), c.findsFrame ? 1u : 0u);
  }
  std::filesystem::current_path(previousDirectory);
}

TEST_F(RunTest, MissingConfigurationScansEveryEntityAndFindsNoFrame) {
  Drawing().Add(FrameLayerLine());
  Drawing().Add(Frame("A3", {0, 0, 0}));
  // A configuration file that does not exist acts as one without frames and is no error: both
  // entities are still counted and reported.
  const auto result = Run((folder_ / "absent.xml").string());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Xml(), "<PickResult/>");
  EXPECT_FALSE(picker_->HasErr());
  EXPECT_THAT(sink_->events, ElementsAre("OnBeginScan 2", "OnScan 2 1", "OnScan 2 2", "OnEndScan"));
}

TEST_F(RunTest, EmptyFrameLayer) {
  TestEntity elsewhere;
  // An entity on another layer is left out by the selection, so the count is 0 and no OnScan is
  // raised, yet the opening and closing events are.
  elsewhere.layer = "0";
  Drawing().Add(elsewhere);
  const auto result = Run(WriteConfig("pick.xml", kOneFrameConfig));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Xml(), "<PickResult/>");
  EXPECT_THAT(sink_->events, ElementsAre("OnBeginScan 0", "OnEndScan"));
}

TEST_F(RunTest, ScanOrderOfThreeEntities) {
  Drawing().Add(FrameLayerLine());
  Drawing().Add(Frame("", {0, 0, 0}));  // a block reference without hyperlink
  Drawing().Add(Frame("A3", {10, 20, 0}));
  const auto result = Run(WriteConfig("pick.xml", kOneFrameConfig));
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(picker_->HasErr()) << picker_->ErrDescription();
  // OnScan carries the total and then the position, counted from 1. The line and the block without
  // a hyperlink are reported too, although they add nothing to the result.
  EXPECT_THAT(sink_->events,
              ElementsAre("OnBeginScan 3", "OnScan 3 1", "OnScan 3 2", "OnScan 3 3", "OnEndScan"));
  EXPECT_EQ(result->Xml(), "<PickResult><Frame Type=\"A3\"><Pick/></Frame></PickResult>");
}

// An entity after a configured frame must not be scanned with that frame's configuration.
TEST_F(RunTest, UnconfiguredBlocksAfterAFrameArePassedOver) {
  Drawing().Add(Frame("A3", {0, 0, 0}));
  Drawing().Add(Frame("", {0, 0, 0}));
  Drawing().Add(Frame("B2", {0, 0, 0}));
  const auto result = Run(WriteConfig("pick.xml", kOneFrameConfig));
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(picker_->HasErr()) << picker_->ErrDescription();
  EXPECT_EQ(result->DocumentElement().ChildCount(), 1u);
  // The insertion point is read when a block is scanned as a frame, so a second reading would
  // betray a scan of a later block even if its element were dropped.
  EXPECT_EQ(host_.Log().Count("BlockReference.InsertionPoint"), 1u);
}

TEST_F(RunTest, FrameConfigurationWithoutTitleBarEndsTheScan) {
  const std::string config = R"(<PickConfig><Frames>
      <Frame Name="A3" Size="A3" DetailBarTemplate="DT" Width="420" Height="297"/>
      <Frame Name="A4" Size="A4" TitleBar="TB" DetailBarTemplate="DT" Width="210" Height="297"/>
    </Frames><TitleBars><TitleBar Name="TB"><Props/></TitleBar></TitleBars></PickConfig>)";
  // The entity with the faulty configuration comes first: the scan stops there, before its OnScan,
  // and the sound A4 frame is never reached.
  Drawing().Add(Frame("A3", {0, 0, 0}));
  Drawing().Add(Frame("A4", {0, 0, 0}));
  const auto result = Run(WriteConfig("pick.xml", config));
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(picker_->HasErr());
  EXPECT_THAT(picker_->ErrDescription(), HasSubstr("TitleBar"));
  EXPECT_THAT(sink_->events, ElementsAre("OnBeginScan 2"));
  EXPECT_EQ(result->Xml(), "<PickResult/>");
  // A failed scan does not keep the run from closing the drawing, here unsaved because no signing
  // was asked for.
  EXPECT_THAT(host_.Log().Matching("Document.Close"), ElementsAre("Document.Close(false)"));
  EXPECT_FALSE(Drawing().open);
}

// A frame that yields nothing ends the scan; the frames before it stay in the result.
TEST_F(RunTest, FrameThatFailsEndsTheScanAfterEarlierFrames) {
  const std::string config = R"(<PickConfig><Frames>
      <Frame Name="A3" Size="A3" TitleBar="TB" DetailBarTemplate="DT" Width="420" Height="297"/>
      <Frame Name="BAD" Size="A4" TitleBar="TB" DetailBarTemplate="DT" Width="wide" Height="1"/>
    </Frames><TitleBars><TitleBar Name="TB"><Props/></TitleBar></TitleBars></PickConfig>)";
  Drawing().Add(Frame("A3", {0, 0, 0}));
  Drawing().Add(Frame("BAD", {0, 0, 0}));
  // A good frame follows the bad one to show that the scan ends there instead of skipping it.
  // OnScan comes after a frame has been appended, so only the first entity is reported.
  Drawing().Add(Frame("A3", {0, 0, 0}));
  const auto result = Run(WriteConfig("pick.xml", config));
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(picker_->HasErr());
  // The refused append's description replaces the one the frame scan recorded, and names it.
  EXPECT_THAT(picker_->ErrDescription(), HasSubstr("append nothing"));
  EXPECT_THAT(picker_->ErrDescription(), HasSubstr("(after: Type mismatch"));
  EXPECT_THAT(sink_->events, ElementsAre("OnBeginScan 3", "OnScan 3 1"));
  EXPECT_EQ(result->DocumentElement().ChildCount(), 1u);
}

TEST_F(RunTest, SaveFailureIsRecordedAndTheDrawingClosedUnsaved) {
  // The fault hits only the first Close, the saving one. The run records it and closes again
  // without saving, and that second call succeeds.
  host_.Faults().Fail("Document.Close", "disk full", 0, 1);
  const auto result = Run("", false, true, false, "<Signs/>");
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(picker_->HasErr());
  EXPECT_EQ(picker_->ErrDescription(), "disk full");
  EXPECT_THAT(host_.Log().Matching("Document.Close"),
              ElementsAre("Document.Close(true)", "Document.Close(false)"));
  EXPECT_FALSE(Drawing().open);
  EXPECT_FALSE(Drawing().saved);
}

TEST_F(RunTest, SigningRunSavesTheDrawing) {
  const auto result = Run("", false, true, false, "<Signs/>");
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(picker_->HasErr()) << picker_->ErrDescription();
  // No entity was added, so there is no frame to sign. The drawing is saved because signing was
  // asked for, not because something was signed.
  EXPECT_THAT(host_.Log().Matching("Document.Close"), ElementsAre("Document.Close(true)"));
  EXPECT_TRUE(Drawing().saved);
}

TEST_F(RunTest, UnsavedCloseFailureIsTheCallsError) {
  // This fault hits each Close. The saving close can fall back on an unsaved one, but the unsaved
  // close has nothing to fall back on, so its HostError leaves Excute.
  host_.Faults().Fail("Document.Close", "close refused");
  EXPECT_THROW(Run(""), host::HostError);
  // The error state is left as it was, and the result of the run stays readable.
  EXPECT_FALSE(picker_->HasErr());
  EXPECT_EQ(picker_->GetResult(), "<PickResult/>");
  // The drawing is still referenced: destruction tries once more and ignores the failure.
  picker_.reset();
  EXPECT_THAT(host_.Log().Matching("Document.Close"),
              ElementsAre("Document.Close(false)", "Document.Close(omitted)"));
}

TEST_F(RunTest, GetResultBeforeAnyRunFails) {
  // No result document exists before the first run. The failure goes to the caller as an exception
  // and leaves the error state untouched.
  EXPECT_THROW(picker_->GetResult(), SystemError);
  EXPECT_FALSE(picker_->HasErr());
  EXPECT_EQ(picker_->ErrDescription(), "");
}

TEST_F(RunTest, ExcuteReturnsTheResultDocumentItself) {
  auto result = Run("");
  ASSERT_TRUE(result.has_value());
  // The returned document shares its tree with the picker's, so whatever a caller changes in it
  // shows up in GetResult.
  result->DocumentElement().AppendChild(result->CreateElement("Note"));
  EXPECT_EQ(picker_->GetResult(), "<PickResult><Note/></PickResult>");
}

TEST_F(RunTest, SecondRunReportsOnlyItsOwnFailures) {
  const std::string config = R"(<PickConfig><Frames>
      <Frame Name="A3" Size="A3" DetailBarTemplate="DT" Width="420" Height="297"/>
    </Frames></PickConfig>)";
  Drawing().Add(Frame("A3", {0, 0, 0}));
  ASSERT_TRUE(Run(WriteConfig("bad.xml", config)).has_value());
  ASSERT_TRUE(picker_->HasErr());

  const auto second = Run(WriteConfig("good.xml", kOneFrameConfig));
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(picker_->HasErr());
  EXPECT_EQ(picker_->ErrDescription(), "");
  EXPECT_EQ(second->DocumentElement().ChildCount(), 1u);
  // The first run closed the drawing in spite of its failure, so the second has to open it again.
  EXPECT_EQ(host_.Log().Count("Documents.Open"), 2u);
}

// The frame set is found by its exact name and reused; a name differing in case is another set.
TEST_F(RunTest, FrameSelectionSetIsFoundByExactName) {
  struct Case {
    std::string existing;
    std::size_t adds;
  };
  const Case cases[] = {{"ZERVIK_FRAME_SELECTIONSET", 0}, {"zervik_frame_selectionset", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing);
    // Assigning the whole list also removes a set that the previous case's run may have added.
    Drawing().selectionSetNames = {"Other", c.existing};
    host_.Log().Clear();
    ASSERT_TRUE(Run("").has_value());
    EXPECT_FALSE(picker_->HasErr()) << picker_->ErrDescription();
    EXPECT_EQ(host_.Log().Count("SelectionSets.Add(ZERVIK_FRAME_SELECTIONSET)"), c.adds);
    // The total without a name equals the count for the frame set, so no set under another name
    // was added either.
    EXPECT_EQ(host_.Log().Count("SelectionSets.Add"), c.adds);
    // A reused set is selected anew as well. Group code 8 is the layer name, which limits the
    // selection to the frame layer.
    EXPECT_THAT(host_.Log().Matching("SelectionSet.Select"),
                ElementsAre("SelectionSet.Select(5,-,-,8=ZERVIK_FRAME_LAYER)"));
  }
}

TEST_F(RunTest, FailingFrameSelectionEndsTheScanAtOnce) {
  // Without the set there is no entity count to announce, so not even OnBeginScan is raised; the
  // drawing is closed all the same.
  host_.Faults().Fail("SelectionSets.Add", "no more sets");
  const auto result = Run("");
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(picker_->HasErr());
  // The scan's own failure (the set does not exist) is the one recorded last.
  EXPECT_THAT(picker_->ErrDescription(), HasSubstr("ZERVIK_FRAME_SELECTIONSET"));
  EXPECT_THAT(sink_->events, IsEmpty());
  EXPECT_FALSE(Drawing().open);
}

TEST_F(RunTest, EverySinkReceivesEveryEventInOrder) {
  auto second = std::make_shared<RecordingSink>();
  const int cookie = picker_->Advise(second);
  Drawing().Add(FrameLayerLine());
  ASSERT_TRUE(Run("").has_value());
  EXPECT_THAT(second->events, ElementsAre("OnBeginScan 1", "OnScan 1 1", "OnEndScan"));
  EXPECT_EQ(second->events, sink_->events);

  picker_->Unadvise(cookie);
  ASSERT_TRUE(Run("").has_value());
  // The disconnected sink stays at the three events of the first run, while the connected one,
  // never cleared, has 3 + 3 = 6.
  EXPECT_EQ(second->events.size(), 3u);
  EXPECT_EQ(sink_->events.size(), 6u);
}

// An exception from a handler is a failure of the operation that raised the event.
TEST_F(RunTest, HandlerThatThrowsFailsTheScan) {
  // Only OnScan throws; the other events are recorded as in the base class.
  struct ThrowingSink : RecordingSink {
    void OnScan(std::int32_t, std::int32_t) override {
      throw SystemError(SystemError::Kind::kInvalidArgument, "handler gave up");
    }
  };
  // This sink is connected after sink_, which has therefore recorded "OnScan 2 1" by the time the
  // exception is thrown. The second entity and OnEndScan are never reached.
  picker_->Advise(std::make_shared<ThrowingSink>());
  Drawing().Add(FrameLayerLine());
  Drawing().Add(FrameLayerLine());
  // The handler's exception does not leave Excute: it ends up in the error state, and the run
  // still returns its document.
  ASSERT_TRUE(Run("").has_value());
  EXPECT_THAT(picker_->ErrDescription(), HasSubstr("handler gave up"));
  EXPECT_THAT(sink_->events, ElementsAre("OnBeginScan 2", "OnScan 2 1"));
}

}  // namespace
}  // namespace korvelin::testing
