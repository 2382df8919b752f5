// Reading the frames' windows ahead: a run gives the same result, events and error state with it
// as without it, reads ahead only when nothing but the scan can act, and reads through the host
// again from the moment that stops holding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/worker_crew.h"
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

// A sink that records like RecordingSink and says it only observes; `onEndPick` runs at each
// OnEndPick, with the number of frames picked so far.
class ObservingSink : public RecordingSink {
 public:
  bool OnlyObserves() const override { return true; }
  void OnEndPick(const xml::Element& props) override {
    RecordingSink::OnEndPick(props);
    ++picked_;
    if (onEndPick) onEndPick(picked_);
  }
  std::function<void(int)> onEndPick;

 private:
  int picked_ = 0;
};

// A picker that scans its frames through its own ScanFrame, which changes nothing here.
class DerivedPicker : public picker::Picker {
 public:
  xml::Element ScanFrame(const std::shared_ptr<host::AcadEntity>& entity,
                         const xml::Element& frameEle, const xml::Element& templateEle,
                         const xml::Element& titleBarEle, const xml::Element& signEle, bool IsPick,
                         bool IsSign, bool IsSplit) override {
    return Picker::ScanFrame(entity, frameEle, templateEle, titleBarEle, signEle, IsPick, IsSign,
                             IsSplit);
  }
};

// How the batches are read: each when the scan reaches it, or the next beside the scan of one,
// on the threads of a crew.
enum class Reading { kWhenReached, kBesideTheScan };

class WindowPrefetchTest : public RunFixture {
 protected:
  WindowPrefetchTest() {
    platform_->messageQueue = false;
    Drawing().concurrentWindowReading = true;
  }

  // Sets up `reading` for the runs that follow, until the next call.
  void Use(Reading reading) {
    crew_.reset();
    Drawing().readingBesideHost = reading == Reading::kBesideTheScan;
    if (reading == Reading::kBesideTheScan) crew_.emplace();
  }
  static const char* Name(Reading reading) {
    return reading == Reading::kWhenReached ? "each batch when reached" : "beside the scan";
  }
  static constexpr Reading kReadings[] = {Reading::kWhenReached, Reading::kBesideTheScan};

  // Enough frames to be read ahead, in two batches.
  static constexpr int kFrames = picker::kFramesReadAheadFrom + 12;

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

  // One run with a new Picker (or one deriving from it) and `sink`.
  Outcome RunWith(const std::shared_ptr<RecordingSink>& sink, bool isSign = false,
                  bool derived = false) {
    std::unique_ptr<picker::Picker> picker =
        derived ? std::make_unique<DerivedPicker>() : std::make_unique<picker::Picker>();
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

  std::optional<WorkerCrewScope> crew_;
};

TEST_F(WindowPrefetchTest, ReadingAheadChangesNothingARunGives) {
  AddFrames(kFrames);
  const Outcome alone = RunWith(std::make_shared<RecordingSink>());
  // The failed revision is recorded, and the frames after it are read all the same.
  EXPECT_TRUE(alone.hasErr);
  EXPECT_THAT(alone.result, ::testing::HasSubstr("bolt " + std::to_string(kFrames - 1)));
  EXPECT_THAT(alone.result, ::testing::HasSubstr("Value=\"note\""));
  // Two title-bar windows and five cells (two rows, and the empty "No" of row 3) per frame.
  EXPECT_EQ(alone.hostWindows, kFrames * 7u);
  EXPECT_EQ(alone.readAhead, 0);
  for (const Reading reading : kReadings) {
    SCOPED_TRACE(Name(reading));
    Use(reading);
    const Outcome ahead = RunWith(std::make_shared<ObservingSink>());
    EXPECT_EQ(ahead.result, alone.result);
    EXPECT_EQ(ahead.events, alone.events);
    EXPECT_EQ(ahead.hasErr, alone.hasErr);
    EXPECT_EQ(ahead.errDescription, alone.errDescription);
    EXPECT_EQ(ahead.readAhead, kFrames * 7);
    // Only the window whose reading failed is read through the host, and fails there.
    EXPECT_EQ(ahead.hostWindows, 1u);
  }
}

TEST_F(WindowPrefetchTest, NothingIsReadAheadWhereAnythingElseCouldAct) {
  struct Case {
    const char* what;
    int frames = kFrames;
    bool observing = true;
    bool messageQueue = false;
    bool reading = true;
    bool sign = false;
    bool derived = false;
  };
  const std::vector<Case> cases = {
      {"a client's sink", kFrames, false},
      {"a message queue", kFrames, true, true},
      {"a host that reads on its own thread only", kFrames, true, false, false},
      {"signing", kFrames, true, false, true, true},
      {"too few frames", picker::kFramesReadAheadFrom - 1},
      {"a class deriving from the picker", kFrames, true, false, true, false, true},
  };
  Use(Reading::kBesideTheScan);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing().entities.clear();
    AddFrames(c.frames);
    platform_->messageQueue = c.messageQueue;
    Drawing().concurrentWindowReading = c.reading;
    const Outcome outcome = c.observing
                                ? RunWith(std::make_shared<ObservingSink>(), c.sign, c.derived)
                                : RunWith(std::make_shared<RecordingSink>(), c.sign, c.derived);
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

// A client's sink that changes the drawing: at its first events, still within the frame whose
// handler connected it, it renames the last frame.
// It also counts the most readings it saw under way on other threads at any of its events.
class RenamingSink : public RecordingSink {
 public:
  RenamingSink(TestEntity& number, std::shared_ptr<std::atomic<int>> readings)
      : number_(number), readings_(std::move(readings)) {}
  void OnBeginPickDetail(std::int32_t count) override {
    RecordingSink::OnBeginPickDetail(count);
    Act();
  }
  void OnScan(std::int32_t count, std::int32_t point) override {
    RecordingSink::OnScan(count, point);
    Act();
  }
  int mostReadingsSeen = 0;

 private:
  void Act() {
    mostReadingsSeen = std::max(mostReadingsSeen, readings_->load());
    number_.text = "D-renamed";
  }
  TestEntity& number_;
  std::shared_ptr<std::atomic<int>> readings_;
};

// A handler that connects a client's sink ends the reading ahead for the frames still to come,
// and what that sink changes in the drawing is what those frames read: the batch being read
// beside the scan is waited for before the sink is connected, so that the sink never acts while
// it is read.
TEST_F(WindowPrefetchTest, ClientSinkConnectedDuringTheScanEndsTheReadingAhead) {
  AddFrames(kFrames);
  const std::string last = "D-" + std::to_string(kFrames - 1);
  TestEntity& lastNumber = *Drawing().entities[(kFrames - 1) * 7 + 1];
  ASSERT_EQ(lastNumber.text, last);
  const Outcome alone = RunWith(std::make_shared<RecordingSink>());
  std::string renamed = alone.result;
  renamed.replace(renamed.find("\"" + last + "\""), last.size() + 2, "\"D-renamed\"");
  for (const Reading reading : kReadings) {
    SCOPED_TRACE(Name(reading));
    Use(reading);
    lastNumber.text = last;
    // Each window of the batch read beside the scan takes long enough that the sink is
    // connected while it is read.
    Drawing().duringConcurrentReading = [] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    auto picker = std::make_unique<picker::Picker>();
    auto sink = std::make_shared<ObservingSink>();
    auto client = std::make_shared<RenamingSink>(lastNumber, Drawing().concurrentReadingsUnderWay);
    picker::Picker& running = *picker;
    sink->onEndPick = [&](int picked) {
      if (picked == 2) running.Advise(client);
    };
    picker->Advise(sink);
    host_.Log().Clear();
    const auto result =
        picker->Excute(kDrawingPath, WriteConfig("pick.xml", kConfig), true, false, false, "");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Xml(), renamed);
    // Frames 1 and 2 were read ahead; the others through the host.
    EXPECT_EQ(host_.Log().Count("SelectionSet.Select(0,"), (kFrames - 2u) * 7u);
    EXPECT_EQ(client->mostReadingsSeen, 0);
    Drawing().duringConcurrentReading = nullptr;
  }
}

}  // namespace
}  // namespace korvelin::testing
