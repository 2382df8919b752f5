// Reading the frames' windows ahead: a run gives the same result, events and error state with it
// as without it, reads ahead only when nothing but the scan can act, and reads through the host
// again from the moment that stops holding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "extract/detail_bar.h"
#include "picker/window_prefetch.h"
#include "tests/picker/run_fixture.h"

namespace korvelin::testing {
namespace {

// Frame "A3" 420 wide: a title bar of two properties and one detail-bar block of a mandatory
// "No" and a "Part" column, rows 7 high, at (0, 50) from the frame's bottom-right corner.
constexpr const char* kConfig = R"(<PickConfig>
  <Frames>
    <Frame Name="A3" Size="A3" TitleBar="TB" DetailBarTemplate="DT" Width="420" Height="297"
           DetailBarLocation="0,50"/>
  </Frames>
  <TitleBars><TitleBar Name="TB"><Props>
    <Prop Name="No" Title="Drawing no" Left="60" Right="20" Top="30" Bottom="5"/>
    <Prop Name="Rev" Title="Revision" Left="100" Right="60" Top="30" Bottom="5"/>
  </Props><Signs/></TitleBar></TitleBars>
  <DetialBarTemplates><DetialBarTemplate Name="DT" Height="7">
    <Column Name="No" Title="No." left="180" Right="165" AllowNull="F"/>
    <Column Name="Part" Title="Part" left="250" Right="200" AllowNull="T"/>
  </DetialBarTemplate></DetialBarTemplates>
</PickConfig>)";

// A sink that records like RecordingSink and says it only observes; `onScan` runs at each OnScan.
class ObservingSink : public RecordingSink {
 public:
  bool OnlyObserves() const override { return true; }
  void OnScan(std::int32_t count, std::int32_t point) override {
    RecordingSink::OnScan(count, point);
    if (onScan) onScan(point);
  }
  std::function<void(std::int32_t)> onScan;
};

class WindowPrefetchTest : public RunFixture {
 protected:
  WindowPrefetchTest() {
    platform_->messageQueue = false;
    Drawing().concurrentWindowReading = true;
  }

  // Enough frames to be read ahead.
  static constexpr int kFrames = picker::kFramesReadAheadFrom + 2;

  // `frames` frames side by side, each with its drawing number and revision, rows numbered 1
  // and 2 with a part in row 1 and a multi-line note in row 2; in frame 3 the revision is a text
  // without a text string, so its reading fails.
  void AddFrames(int frames) {
    for (int f = 0; f < frames; ++f) {
      const double x = 1000.0 * f;
      const double corner = x + 420;
      Drawing().Add(Frame("A3", {x, 0, 0}));
      Drawing().Add(Text("D-" + std::to_string(f), corner - 55, 10, corner - 25, 25));
      TestEntity revision = Text("R" + std::to_string(f), corner - 95, 10, corner - 65, 25);
      if (f == 2) revision.text.reset();
      Drawing().Add(revision);
      Drawing().Add(Text("1", corner - 179, 51, corner - 166, 56));
      Drawing().Add(Text("bolt " + std::to_string(f), corner - 249, 51, corner - 201, 56));
      Drawing().Add(Text("2", corner - 179, 58, corner - 166, 63));
      Drawing().Add(MText("{\\fArial;note}", corner - 249, 58, corner - 201, 63));
    }
  }

  struct Outcome {
    std::string result;
    std::vector<std::string> events;
    bool hasErr = false;
    std::string errDescription;
    std::size_t hostWindows = 0;  // window selections made through the host
    int readAhead = 0;            // windows read on other threads
  };

  // One run with a new Picker and `sink`.
  Outcome RunWith(const std::shared_ptr<RecordingSink>& sink, bool isSign = false) {
    auto picker = std::make_unique<picker::Picker>();
    picker->Advise(sink);
    host_.Log().Clear();
    Drawing().concurrentReadings->store(0);
    Drawing();
    const auto result = picker->Excute(kDrawingPath, WriteConfig("pick.xml", kConfig), true, isSign,
                                       false, isSign ? "<Signs/>" : "");
    Outcome outcome;
    outcome.result = result ? result->Xml() : "";
    outcome.events = sink->events;
    outcome.hasErr = picker->HasErr();
    outcome.errDescription = picker->ErrDescription();
    outcome.hostWindows = host_.Log().Count("SelectionSet.Select(0,");
    outcome.readAhead = Drawing().concurrentReadings->load();
    return outcome;
  }
};

TEST_F(WindowPrefetchTest, ReadingAheadChangesNothingARunGives) {
  AddFrames(kFrames);
  const Outcome ahead = RunWith(std::make_shared<ObservingSink>());
  const Outcome alone = RunWith(std::make_shared<RecordingSink>());
  EXPECT_EQ(ahead.result, alone.result);
  EXPECT_EQ(ahead.events, alone.events);
  EXPECT_EQ(ahead.hasErr, alone.hasErr);
  EXPECT_EQ(ahead.errDescription, alone.errDescription);
  // The failed revision is recorded, and the frames after it are read all the same.
  EXPECT_TRUE(alone.hasErr);
  EXPECT_THAT(alone.result, ::testing::HasSubstr("bolt " + std::to_string(kFrames - 1)));
  EXPECT_THAT(alone.result, ::testing::HasSubstr("Value=\"note\""));
  // Two title-bar windows and five cells (two rows, and the empty "No" of row 3) per frame.
  EXPECT_EQ(alone.hostWindows, kFrames * 7u);
  EXPECT_EQ(alone.readAhead, 0);
  EXPECT_EQ(ahead.readAhead, kFrames * 7);
  // Only the window whose reading failed is read through the host, and fails there.
  EXPECT_EQ(ahead.hostWindows, 1u);
}

TEST_F(WindowPrefetchTest, NothingIsReadAheadWhereAnythingElseCouldAct) {
  struct Case {
    const char* what;
    int frames = kFrames;
    bool observing = true;
    bool messageQueue = false;
    bool reading = true;
    bool sign = false;
  };
  const std::vector<Case> cases = {
      {"a client's sink", kFrames, false},
      {"a message queue", kFrames, true, true},
      {"a host that reads on its own thread only", kFrames, true, false, false},
      {"signing", kFrames, true, false, true, true},
      {"too few frames", picker::kFramesReadAheadFrom - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing().entities.clear();
    AddFrames(c.frames);
    platform_->messageQueue = c.messageQueue;
    Drawing().concurrentWindowReading = c.reading;
    const Outcome outcome = c.observing ? RunWith(std::make_shared<ObservingSink>(), c.sign)
                                        : RunWith(std::make_shared<RecordingSink>(), c.sign);
    EXPECT_EQ(outcome.readAhead, 0);
    EXPECT_EQ(outcome.hostWindows, static_cast<std::size_t>(c.frames) * 7u);
  }
}

// A parts list that never ends is read ahead only so far; the scan reads the rest, up to the
// cell limit that fails the frame, through the host.
TEST_F(WindowPrefetchTest, EndlessBlockIsReadAheadOnlySoFar) {
  const std::string endless = R"(<PickConfig>
  <Frames>
    <Frame Name="A3" Size="A3" TitleBar="TB" DetailBarTemplate="DT" Width="420" Height="297"
           DetailBarLocation="0,50"/>
  </Frames>
  <TitleBars><TitleBar Name="TB"><Props/><Signs/></TitleBar></TitleBars>
  <DetialBarTemplates><DetialBarTemplate Name="DT">
    <Column Name="No" Title="No." left="180" Right="165" AllowNull="F"/>
  </DetialBarTemplate></DetialBarTemplates>
</PickConfig>)";
  for (int f = 0; f < kFrames; ++f) {
    Drawing().Add(Frame("A3", {1000.0 * f, 0, 0}));
    // Rows without height: every row's cell holds it.
    Drawing().Add(Text("1", 1000.0 * f + 250, 50, 1000.0 * f + 250, 50));
  }
  auto run = [&](const std::shared_ptr<RecordingSink>& sink) {
    auto picker = std::make_unique<picker::Picker>();
    picker->Advise(sink);
    host_.Log().Clear();
    const auto result =
        picker->Excute(kDrawingPath, WriteConfig("pick.xml", endless), true, false, false, "");
    return std::make_pair(result ? result->Xml() : "", picker->ErrDescription());
  };
  const auto alone = run(std::make_shared<RecordingSink>());
  const std::size_t aloneWindows = host_.Log().Count("SelectionSet.Select(0,");
  const auto ahead = run(std::make_shared<ObservingSink>());
  EXPECT_EQ(ahead, alone);
  EXPECT_THAT(alone.second, ::testing::HasSubstr("Limit reached"));
  // Every row up to the limit and the first cell past it.
  EXPECT_EQ(aloneWindows, static_cast<std::size_t>(extract::kMaxDetailCells) + 1);
  EXPECT_EQ(host_.Log().Count("SelectionSet.Select(0,"),
            aloneWindows - picker::kWindowsReadAheadPerFrame);
}

// A handler that connects a client's sink ends the reading ahead for the frames still to come.
TEST_F(WindowPrefetchTest, ClientSinkConnectedDuringTheScanEndsTheReadingAhead) {
  AddFrames(kFrames);
  const Outcome alone = RunWith(std::make_shared<RecordingSink>());
  auto picker = std::make_unique<picker::Picker>();
  auto sink = std::make_shared<ObservingSink>();
  picker::Picker& running = *picker;
  sink->onScan = [&](std::int32_t point) {
    if (point == 2) running.Advise(std::make_shared<RecordingSink>());
  };
  picker->Advise(sink);
  host_.Log().Clear();
  const auto result =
      picker->Excute(kDrawingPath, WriteConfig("pick.xml", kConfig), true, false, false, "");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Xml(), alone.result);
  // Frames 1 and 2 were read ahead; the others through the host.
  EXPECT_EQ(host_.Log().Count("SelectionSet.Select(0,"), (kFrames - 2u) * 7u);
}

}  // namespace
}  // namespace korvelin::testing
