// The frame scan (ScanFrame): the "Frame" layout, the model-space switch and restore, the split
// call and the failure path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/picker/run_fixture.h"

namespace korvelin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A Picker whose split records what it was called with and then fails, as a split whose file
// never appears does.
class SplitProbe : public picker::Picker {
 public:
  struct Call {
    std::vector<double> point1, point2;
    std::string fileName;
    int activeSpace = -1;
  };

  explicit SplitProbe(TestDrawing& drawing) : drawing_(drawing) {}

  xml::Element SplitFile(const std::vector<double>& SplitPoint1,
                         const std::vector<double>& SplitPoint2,
                         const std::string& fileName) override {
    calls.push_back({SplitPoint1, SplitPoint2, fileName, drawing_.activeSpace});
    return {};
  }

  std::vector<Call> calls;

 private:
  TestDrawing& drawing_;
};

// Calls ScanFrame from inside the run, where the drawing is open and the result document exists.
class ScanInsideRun : public picker::PickerEvents {
 public:
  explicit ScanInsideRun(std::function<void()> scan) : scan_(std::move(scan)) {}
  void OnBeginScan(std::int32_t) override { scan_(); }

 private:
  std::function<void()> scan_;
};

class FrameScanTest : public RunFixture {
 protected:
  std::vector<std::string> SpaceCalls() {
    std::vector<std::string> calls;
    for (const auto& call : host_.Log().Calls()) {
      if (call.rfind("Document.ActiveSpace", 0) == 0 ||
          call.rfind("Document.SetActiveSpace", 0) == 0) {
        calls.push_back(call);
      }
    }
    return calls;
  }
};

TEST_F(FrameScanTest, AllSwitchesOffInModelSpaceWritesTheSpaceOnce) {
  Drawing().Add(Frame("A3", {0, 0, 0}));
  const auto result = Run(WriteConfig("pick.xml", kOneFrameConfig));
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(picker_->HasErr()) << picker_->ErrDescription();
  EXPECT_EQ(result->Xml(), "<PickResult><Frame Type=\"A3\"><Pick/></Frame></PickResult>");
  EXPECT_THAT(SpaceCalls(), ElementsAre("Document.ActiveSpace()", "Document.SetActiveSpace(1)",
                                        "Document.ActiveSpace()"));
}

TEST_F(FrameScanTest, PaperSpaceIsRestoredBeforeTheSplit) {
  // Additions on the corner point must not reach the split's points.
  const std::string config = R"(<PickConfig><Frames>
      <Frame Name="A3" Size="A3" TitleBar="TB" DetailBarTemplate="DT" Width="420" Height="297"
             X_Addition="-10" Y_Addition="5"/>
    </Frames><TitleBars><TitleBar Name="TB" X_Addition="1" Y_Addition="1"><Props/></TitleBar>
    </TitleBars></PickConfig>)";
  Drawing().activeSpace = host::kPaperSpace;
  Drawing().Add(Frame("A3", {100, 50, 2}));
  auto probe = std::make_unique<SplitProbe>(Drawing());
  SplitProbe& split = *probe;
  UsePicker(std::move(probe));

  const auto result = Run(WriteConfig("pick.xml", config), false, false, true);
  ASSERT_TRUE(result.has_value());
  EXPECT_THAT(SpaceCalls(), ElementsAre("Document.ActiveSpace()", "Document.SetActiveSpace(1)",
                                        "Document.ActiveSpace()", "Document.SetActiveSpace(0)"));
  ASSERT_EQ(split.calls.size(), 1u);
  EXPECT_EQ(split.calls[0].activeSpace, host::kPaperSpace);
  EXPECT_EQ(split.calls[0].point1, (std::vector<double>{100, 347, 2}));
  EXPECT_EQ(split.calls[0].point2, (std::vector<double>{520, 50, 2}));
  EXPECT_THAT(split.calls[0].fileName, StartsWith(std::string(kDrawingPath) + "_"));
  EXPECT_THAT(split.calls[0].fileName, EndsWith(".dwf"));

  // The split gave nothing: the frame is lost, with the refused append's description, and the
  // split's closing event is not raised.
  EXPECT_EQ(result->Xml(), "<PickResult/>");
  EXPECT_TRUE(picker_->HasErr());
  EXPECT_THAT(picker_->ErrDescription(), HasSubstr("append nothing"));
  EXPECT_THAT(sink_->events,
              ElementsAre("OnBeginScan 1", "OnBeginSplit " + split.calls[0].fileName));
}

TEST_F(FrameScanTest, MissingTitleBarFailsBeforeTheSpaceIsTouched) {
  const std::string config = R"(<PickConfig><Frames>
      <Frame Name="A3" Size="A3" TitleBar="NONE" DetailBarTemplate="DT" Width="420" Height="297"/>
    </Frames></PickConfig>)";
  Drawing().Add(Frame("A3", {0, 0, 0}));
  const auto result = Run(WriteConfig("pick.xml", config));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Xml(), "<PickResult/>");
  EXPECT_TRUE(picker_->HasErr());
  // The frame loop's refused append of nothing is the description recorded last.
  EXPECT_THAT(picker_->ErrDescription(), HasSubstr("append nothing"));
  EXPECT_THAT(SpaceCalls(), IsEmpty());
}

TEST_F(FrameScanTest, FrameWithoutSizeHasAnEmptyType) {
  const std::string config = R"(<PickConfig><Frames>
      <Frame Name="A3" TitleBar="TB" DetailBarTemplate="DT" Width="420" Height="297"/>
    </Frames><TitleBars><TitleBar Name="TB"/></TitleBars></PickConfig>)";
  Drawing().Add(Frame("A3", {0, 0, 0}));
  const auto result = Run(WriteConfig("pick.xml", config));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Xml(), "<PickResult><Frame Type=\"\"><Pick/></Frame></PickResult>");
}

TEST_F(FrameScanTest, WithoutARunsStateNothingIsReturned) {
  xml::Document config;
  config.LoadXml(kOneFrameConfig);
  const xml::Element frames = config.DocumentElement().SelectSingleNode("Frames");
  const xml::Element frame = frames.SelectSingleNode("Frame");
  EXPECT_FALSE(picker_->ScanFrame(nullptr, frame, {}, {}, {}, false, false, false));
  EXPECT_TRUE(picker_->HasErr());
  EXPECT_THAT(picker_->ErrDescription(), HasSubstr("result document"));
}

// Inside a run, a frame entity that is not a block reference and a frame element that is nothing
// take the failure path; the element returned for a good frame stands outside the result tree.
TEST_F(FrameScanTest, DirectCallsInsideARun) {
  xml::Document config;
  config.LoadXml(kOneFrameConfig);
  const xml::Element root = config.DocumentElement();
  const xml::Element frameEle = root.SelectSingleNode("Frames").SelectSingleNode("Frame");
  const xml::Element titleBarEle = root.SelectSingleNode("TitleBars").SelectSingleNode("TitleBar");
  Drawing().Add(FrameLayerLine());
  Drawing().Add(Frame("unconfigured", {0, 0, 0}));

  std::vector<std::string> outcomes;
  picker_->Advise(std::make_shared<ScanInsideRun>([&] {
    auto doc = host_.Application()->Documents()->Open(kDrawingPath);
    auto set = doc->SelectionSets()->Add("probe");
    set->Select(host::kSelectAll, std::nullopt, std::nullopt, std::nullopt);
    const auto line = set->Item(0);
    const auto block = set->Item(1);

    const xml::Element notBlock =
        picker_->ScanFrame(line, frameEle, {}, titleBarEle, {}, false, false, false);
    outcomes.push_back(notBlock ? "element" : "nothing: " + picker_->ErrDescription());
    const xml::Element noFrame =
        picker_->ScanFrame(block, {}, {}, titleBarEle, {}, false, false, false);
    outcomes.push_back(noFrame ? "element" : "nothing");
    const xml::Element good =
        picker_->ScanFrame(block, frameEle, {}, titleBarEle, {}, false, false, false);
    outcomes.push_back(good ? good.Xml() : "nothing");
    outcomes.push_back(good && !good.Parent() ? "detached" : "attached");
  }));
  const auto result = Run("");
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_THAT(outcomes[0], HasSubstr("block reference"));
  EXPECT_EQ(outcomes[1], "nothing");
  EXPECT_EQ(outcomes[2], "<Frame Type=\"A3\"><Pick/></Frame>");
  EXPECT_EQ(outcomes[3], "detached");
  EXPECT_EQ(result->Xml(), "<PickResult/>");
}

// With the title-bar and detail-bar passes: "Pick" holds "Props" then "DetailProp", empty for a
// title bar without properties and a frame without detail-bar locations.
TEST_F(FrameScanTest, PickWithNothingToReadGivesEmptyPropsAndDetailProp) {
  Drawing().Add(Frame("A3", {0, 0, 0}));
  const auto result = Run(WriteConfig("pick.xml", kOneFrameConfig), true);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(picker_->HasErr()) << picker_->ErrDescription();
  EXPECT_EQ(result->Xml(),
            "<PickResult><Frame Type=\"A3\"><Pick><Props/><DetailProp/></Pick></Frame>"
            "</PickResult>");
  EXPECT_THAT(sink_->events, ElementsAre("OnBeginScan 1", "OnBeginPick 0", "OnEndPick <Props/>",
                                         "OnBeginPickDetail 0", "OnEndPickDetail <DetailProp/>",
                                         "OnScan 1 1", "OnEndScan"));
}

// With the sign pass and picking off: no sign property reaches the result.
TEST_F(FrameScanTest, SignWithoutPickLeavesPickEmpty) {
  Drawing().Add(Frame("A3", {0, 0, 0}));
  const auto result = Run(WriteConfig("pick.xml", kOneFrameConfig), false, true, false, "<Signs/>");
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(picker_->HasErr()) << picker_->ErrDescription();
  EXPECT_EQ(result->Xml(), "<PickResult><Frame Type=\"A3\"><Pick/></Frame></PickResult>");
  EXPECT_THAT(sink_->Matching("OnEndSign"), ElementsAre("OnEndSign"));
}

}  // namespace
}  // namespace korvelin::testing
