/*
 * Tests SplitFile, which sets up the active layout for the window between two points, plots to a
 * file until that file exists or kMaxPlotAttempts is reached, and returns a "Split" element naming
 * the file. Each test builds its own Fixture, changes the scripted host or platform where needed,
 * and runs Split. A failure comes back as a null element with HasErr and ErrDescription set in the
 * state, and the plot settings made up to then stay changed.
 */
#include "split/split_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/test_host.h"

namespace korvelin::split {
namespace {

using Points = std::vector<double>;

constexpr const char* kDrawing = "/dwg/a.dwg";
// The digits have the form FormatTimeStamp gives for 7 March, 08:04:09 and a random value of
// 0.457: 03 07 08 04 09, then the minute again as 04 and 4, then 457. SplitFile takes the name as
// given.
constexpr const char* kFile = "/dwg/a.dwg_0307080409044457.dwf";

// A drawing open in the test host, a result document, and a scripted platform whose event log
// also records each plot call, so that one list shows the order of plot, message pass, sleep and
// file test. By default the plot writes the file.
struct Fixture {
  // The hooks set here capture this, so a Fixture must stay where it was built; the tests make it
  // in place and do not copy it.
  Fixture() : installed(platform) {
    drawing = &host.AddDrawing(kDrawing);
    drawing->plotHook = [this](const std::string& path) {
      platform->events.push_back("plot");
      // The list already holds the running call, so writesFileOnCall 3 makes the file appear
      // during the third plot.
      if (static_cast<int>(drawing->plotFiles.size()) >= writesFileOnCall) {
        platform->files.insert(path);
      }
    };
    // A split that does not stop at its bound fails here instead of hanging the test.
    platform->onSleep = [this] {
      if (++sleeps > 100 * kMaxPlotAttempts) throw std::runtime_error("runaway plot wait");
    };
    state.acadDoc = host.Application()->Documents()->Open(kDrawing);
    state.xmlResultDoc.emplace();
    state.xmlResultDoc->LoadXml("<PickResult/>");
    // Drops the calls made while opening the drawing; the tests that expect an exact or empty call
    // list rely on it.
    host.Log().Clear();
  }

  xml::Element Split(const Points& p1 = {0, 297, 0}, const Points& p2 = {420, 0, 0}) {
    return SplitFile(state, p1, p2, kFile);
  }

  // The plot settings the split has changed so far, in the order it changes them.
  std::string Changed() const {
    std::string out;
    const auto add = [&out](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    if (drawing->plotLowerLeft) add("window");
    if (drawing->configName == kPlotConfiguration) add("config");
    if (drawing->plotType == host::kPlotWindow) add("type");
    if (drawing->preferencesLineweight == 0) add("preferences");
    if (!drawing->layerLineweights.empty()) {
      add("layers=" + std::to_string(drawing->layerLineweights.size()));
    }
    // Plots that reported failure count as well; a PlotToFile call that throws does not.
    if (!drawing->plotFiles.empty()) add("plots=" + std::to_string(drawing->plotFiles.size()));
    return out;
  }

  // Must be declared before installed, whose constructor takes it: members are initialised in
  // declaration order, whatever the initialiser list says.
  std::shared_ptr<testing::FakePlatform> platform = std::make_shared<testing::FakePlatform>();
  testing::ScopedPlatform installed;
  testing::TestHost host;
  testing::TestDrawing* drawing = nullptr;
  picker::PickerState state;
  int writesFileOnCall = 1;  // the plot call from which on the file exists
  int sleeps = 0;
};

// The events of count attempts. The file test comes last in each attempt, so a file that is
// already there still costs one plot.
std::vector<std::string> Passes(int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    out.insert(out.end(), {"plot", "messages", "sleep 200", std::string("exists ") + kFile});
  }
  return out;
}

TEST(SplitFile, HostCallsInOrderAndSplitElement) {
  Fixture f;
  const xml::Element split = f.Split({10, 297, 0}, {430, 0, 0});

  ASSERT_FALSE(split.IsNull()) << f.state.ErrDescription;
  EXPECT_FALSE(f.state.HasErr);
  EXPECT_EQ(split.Xml(), std::string("<Split FileName=\"") + kFile + "\"/>");
  // Created but not attached: placing the element in the result is left to the caller.
  EXPECT_TRUE(split.Parent().IsNull());
  // The active layout is fetched for each layout call; the layer count is read once.
  const std::vector<std::string> expected{
      "Document.ActiveLayout()", "Layout.SetWindowToPlot(10,297,430,0)",
      "Document.ActiveLayout()", "Layout.RefreshPlotDeviceInfo()",
      "Document.ActiveLayout()", "Layout.SetConfigName(DWF6 ePlot.pc3)",
      "Document.ActiveLayout()", "Layout.SetPlotType(4)",
      "Document.Preferences()",  "Preferences.Lineweight(0)",
      "Document.Layers()",       "Layers.Count()",
      "Layers.Item(0)",          "Layer.Lineweight(0,0)",
      "Layers.Item(1)",          "Layer.Lineweight(ZERVIK_FRAME_LAYER,0)",
      "Document.Plot()",         std::string("Plot.PlotToFile(") + kFile + ")",
      "Document.ActiveLayout()", "Layout.RefreshPlotDeviceInfo()",
  };
  EXPECT_EQ(f.host.Log().Calls(), expected);
  EXPECT_EQ(f.platform->events, Passes(1));
  EXPECT_EQ(f.Changed(), "window config type preferences layers=2 plots=1");
}

// The corners are not sorted: the first point goes in as lower left and the second as upper right
// even when the first lies above, as (0,297) does. In the last case (0.1 - 7) + 7 gives
// 0.09999999999999964, which shows only in y.
TEST(SplitFile, CornersAreThePointsInOrder) {
  struct Case {
    const char* what;
    Points p1, p2;
    host::Point2 lowerLeft, upperRight;
  };
  const Case cases[] = {
      {"first point below and left of the second", {1, 2}, {30, 40}, {1, 2}, {30, 40}},
      {"top-left then bottom-right, as a frame passes them",
       {0, 297, 0},
       {420, 0, 0},
       {0, 297},
       {420, 0}},
      {"negative coordinates, z ignored", {-5, -7, 99}, {-50, -70, -99}, {-5, -7}, {-50, -70}},
      // The differences are doubles before the sums: (0.1 - 7) + 7 is not 0.1.
      {"arithmetic kept as is", {0.1, 0.1}, {7, 7}, {0.1, 0.09999999999999964}, {7, 7}},
  };
  for (const auto& c : cases) {
    Fixture f;
    ASSERT_FALSE(f.Split(c.p1, c.p2).IsNull()) << c.what << ": " << f.state.ErrDescription;
    EXPECT_EQ(f.drawing->plotLowerLeft, c.lowerLeft) << c.what;
    EXPECT_EQ(f.drawing->plotUpperRight, c.upperRight) << c.what;
  }
}

TEST(SplitFile, PlotsUntilTheFileExistsWithinTheBound) {
  struct Case {
    const char* what;
    int writesFileOnCall;  // 0: present before the split; above the bound: never written
    bool plotReportsSuccess;
    int plotCalls;
    bool succeeds;
  };
  const Case cases[] = {
      {"file already present, plot reports failure", 0, false, 1, true},
      {"first plot writes the file", 1, true, 1, true},
      {"third plot writes the file", 3, true, 3, true},
      {"last plot within the bound", kMaxPlotAttempts, true, kMaxPlotAttempts, true},
      {"file never written", kMaxPlotAttempts + 1, true, kMaxPlotAttempts, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.writesFileOnCall = c.writesFileOnCall;
    if (c.writesFileOnCall == 0) f.platform->files.insert(kFile);
    // The result that the plot reports does not decide: in the first case it is a failure, but the
    // file exists, so the split succeeds after one call.
    f.drawing->plotWritesFile = c.plotReportsSuccess;
    // Without the hook no "plot" event is logged, which is why the event list is compared only for
    // the other cases.
    if (!c.plotReportsSuccess) f.drawing->plotHook = nullptr;

    const xml::Element split = f.Split();

    EXPECT_EQ(f.drawing->plotFiles.size(), static_cast<std::size_t>(c.plotCalls)) << c.what;
    EXPECT_EQ(f.host.Log().Count("Plot.PlotToFile"), static_cast<std::size_t>(c.plotCalls));
    if (c.plotReportsSuccess) {
      EXPECT_EQ(f.platform->events, Passes(c.plotCalls)) << c.what;
    }
    EXPECT_EQ(split.IsNull(), !c.succeeds) << c.what;
    EXPECT_EQ(f.state.HasErr, !c.succeeds) << c.what;
    // The closing refresh comes after the wait only when the file appeared.
    EXPECT_EQ(f.host.Log().Calls().back() == "Layout.RefreshPlotDeviceInfo()", c.succeeds)
        << c.what;
    if (!c.succeeds) {
      const std::string& description = f.state.ErrDescription;
      EXPECT_NE(description.find(kFile), std::string::npos) << description;
      EXPECT_NE(description.find("writable"), std::string::npos) << description;
      EXPECT_NE(description.find(kPlotConfiguration), std::string::npos) << description;
    }
  }
}

TEST(SplitFile, FailingHostCallEndsTheSplitAndKeepsEarlierSettings) {
  struct Case {
    const char* call;
    int skip;  // occurrences that succeed before the failing one
    const char* changed;
  };
  // The layout is fetched before each layout call, so letting 2 fetches succeed fails the one
  // before SetConfigName, when only the window is set. The second RefreshPlotDeviceInfo is the
  // closing one: the plot is done by then, yet the split still fails.
  const Case cases[] = {
      {"Document.ActiveLayout", 0, ""},
      {"Layout.SetWindowToPlot", 0, ""},
      {"Layout.RefreshPlotDeviceInfo", 0, "window"},
      {"Document.ActiveLayout", 2, "window"},
      {"Layout.SetConfigName", 0, "window"},
      {"Layout.SetPlotType", 0, "window config"},
      {"Document.Preferences", 0, "window config type"},
      {"Preferences.Lineweight", 0, "window config type"},
      {"Document.Layers", 0, "window config type preferences"},
      {"Layers.Count", 0, "window config type preferences"},
      {"Layers.Item", 1, "window config type preferences layers=1"},
      {"Layer.Lineweight", 1, "window config type preferences layers=1"},
      {"Document.Plot", 0, "window config type preferences layers=2"},
      {"Plot.PlotToFile", 0, "window config type preferences layers=2"},
      {"Layout.RefreshPlotDeviceInfo", 1, "window config type preferences layers=2 plots=1"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.call) + " after " + std::to_string(c.skip);
    Fixture f;
    // With an empty text the fault describes itself as the call's name followed by " failed".
    f.host.Faults().Fail(c.call, {}, c.skip);

    EXPECT_TRUE(f.Split().IsNull()) << what;
    EXPECT_TRUE(f.state.HasErr) << what;
    EXPECT_EQ(f.state.ErrDescription, std::string(c.call) + " failed") << what;
    EXPECT_EQ(f.Changed(), c.changed) << what;
  }
}

TEST(SplitFile, DrawingWithoutLayersStillPlots) {
  Fixture f;
  // The count is still read, but no item is fetched, and Changed leaves out its "layers" word
  // because no layer got a line weight.
  f.drawing->layers.clear();

  EXPECT_FALSE(f.Split().IsNull()) << f.state.ErrDescription;
  EXPECT_EQ(f.host.Log().Count("Layers.Count"), 1u);
  EXPECT_EQ(f.host.Log().Count("Layers.Item"), 0u);
  EXPECT_EQ(f.Changed(), "window config type preferences plots=1");
}

// Both points are checked before the first host call, so a short second point also leaves the
// drawing untouched. A single number is an x without a y and is refused like an empty list; a
// third number is not needed.
TEST(SplitFile, PointWithoutXAndYFailsBeforeTheDrawingIsTouched) {
  struct Case {
    Points p1, p2;
    const char* named;
  };
  const Case cases[] = {
      {{}, {420, 0}, "SplitPoint1"},
      {{0}, {420, 0}, "SplitPoint1"},
      {{0, 297}, {}, "SplitPoint2"},
      {{0, 297}, {420}, "SplitPoint2"},
  };
  for (const auto& c : cases) {
    Fixture f;
    EXPECT_TRUE(f.Split(c.p1, c.p2).IsNull()) << c.named;
    EXPECT_TRUE(f.state.HasErr);
    EXPECT_EQ(f.state.ErrDescription.rfind("Subscript out of range", 0), 0u)
        << f.state.ErrDescription;
    EXPECT_NE(f.state.ErrDescription.find(c.named), std::string::npos) << f.state.ErrDescription;
    EXPECT_TRUE(f.host.Log().Calls().empty()) << c.named;
    EXPECT_TRUE(f.platform->events.empty()) << c.named;
  }
}

TEST(SplitFile, WithoutRunStateRecordsFailure) {
  {
    Fixture f;
    // The document is missing from the start, so no host call is made; in the block below the
    // failure comes only after the plot.
    f.state.acadDoc.reset();
    EXPECT_TRUE(f.Split().IsNull());
    EXPECT_EQ(f.state.ErrDescription.rfind("Object required", 0), 0u) << f.state.ErrDescription;
    EXPECT_TRUE(f.host.Log().Calls().empty());
  }
  {
    // The element is made only once the file exists, so the plot has happened.
    Fixture f;
    f.state.xmlResultDoc.reset();
    EXPECT_TRUE(f.Split().IsNull());
    EXPECT_EQ(f.state.ErrDescription.rfind("Object required", 0), 0u) << f.state.ErrDescription;
    EXPECT_EQ(f.Changed(), "window config type preferences layers=2 plots=1");
  }
}

}  // namespace
}  // namespace korvelin::split
