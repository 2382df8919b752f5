// Named selection sets: the collection's errors, window selection at the edges and per space,
// and the layer filter over all spaces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host_error.h"
#include "host_fixture.h"

namespace korvelin::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST_F(HostTest, SelectionSetsAreFoundByExactName) {
  auto document = Open();
  auto sets = document->SelectionSets();
  EXPECT_EQ(sets->Count(), 0);
  auto first = sets->Add("Picker");
  EXPECT_THROW(sets->Add("Picker"), host::HostError);
  EXPECT_EQ(sets->Add("picker")->Name(), "picker");  // names are case-sensitive
  EXPECT_EQ(sets->Count(), 2);
  EXPECT_EQ(sets->Item(0)->Name(), "Picker");
  EXPECT_EQ(sets->Item("picker")->Name(), "picker");
  EXPECT_THROW(sets->Item("PICKER"), host::HostError);
  EXPECT_THROW(sets->Item(2), host::HostError);
  EXPECT_THROW(sets->Item(-1), host::HostError);

  // A set fetched again is the same set.
  first->Select(host::kSelectAll, std::nullopt, std::nullopt, LayerFilter("Visible"));
  EXPECT_EQ(sets->Item("Picker")->Count(), 3);
  EXPECT_THROW(first->Item(3), host::HostError);
  first->Clear();
  EXPECT_EQ(sets->Item("Picker")->Count(), 0);

  // Sets belong to the open drawing and are not saved with it.
  document->Close(true);
  EXPECT_EQ(Open()->SelectionSets()->Count(), 0);
}

TEST_F(HostTest, LayerFilterIgnoresCaseAndCoversAllSpacesInDrawingOrder) {
  auto document = Open();
  auto set = document->SelectionSets()->Add("frames");
  set->Select(host::kSelectAll, std::nullopt, std::nullopt, LayerFilter("zervik_frame_layer"));
  // The model's INSERT and LINE (on a layer spelt in lower case), the active paper space's LINE
  // and Layout2's LINE.
  std::vector<std::string> names = Names(*set);
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("AcDbBlockReference", "AcDbLine", "AcDbLine", "AcDbLine"));

  // Selecting again adds nothing twice; the order stays that of the drawing.
  const std::vector<std::string> once = Names(*set);
  set->Select(host::kSelectAll, std::nullopt, std::nullopt, LayerFilter("ZERVIK_FRAME_LAYER"));
  EXPECT_THAT(Names(*set), ElementsAreArray(once));

  set->Clear();
  set->Select(host::kSelectAll, std::nullopt, std::nullopt, LayerFilter("NoSuchLayer"));
  EXPECT_EQ(set->Count(), 0);
  EXPECT_THROW(set->Select(3, std::nullopt, std::nullopt, std::nullopt), host::HostError);
  EXPECT_THROW(set->Select(host::kSelectAll, std::nullopt, std::nullopt,
                           host::SelectionFilter{{8, 62}, {"0", "1"}}),
               host::HostError);
}

TEST_F(HostTest, MembersHandedOutFollowEveryChangeOfTheirSet) {
  auto document = Open();
  auto set = document->SelectionSets()->Add("Picker");
  auto other = document->SelectionSets()->Add("Other");
  const Point lineLow{99, 99, 0}, lineHigh{111, 111, 0};
  const Point insertLow{199, 199, 0}, insertHigh{207, 207, 0};

  set->Select(host::kSelectWindow, lineLow, lineHigh, std::nullopt);
  other->Select(host::kSelectWindow, insertLow, insertHigh, std::nullopt);
  EXPECT_THAT(Names(*set), ElementsAre("AcDbLine"));
  EXPECT_THAT(Names(*other), ElementsAre("AcDbBlockReference"));

  // Selecting more takes the new members in drawing order, whatever was handed out before.
  set->Select(host::kSelectWindow, insertLow, insertHigh, std::nullopt);
  std::vector<std::string> both = Names(*set);
  std::sort(both.begin(), both.end());
  EXPECT_THAT(both, ElementsAre("AcDbBlockReference", "AcDbLine"));

  // Cleared, the set hands out nothing; selected again, only what the new window holds, also
  // through the set fetched again by name or by position.
  set->Clear();
  EXPECT_THROW(set->Item(0), host::HostError);
  set->Select(host::kSelectWindow, insertLow, insertHigh, std::nullopt);
  EXPECT_THAT(Names(*set), ElementsAre("AcDbBlockReference"));
  other->Clear();
  other->Select(host::kSelectWindow, lineLow, lineHigh, std::nullopt);
  EXPECT_THAT(Names(*document->SelectionSets()->Item("Other")), ElementsAre("AcDbLine"));
  EXPECT_THAT(Names(*document->SelectionSets()->Item(0)), ElementsAre("AcDbBlockReference"));

  // Texts read window after window: each member is its own entity, and one still held keeps
  // describing its entity after the set moved on.
  document->ModelSpace()->AddMText({410, 490, 0}, 20, "first");
  document->ModelSpace()->AddMText({610, 690, 0}, 20, "second");
  const Point firstLow{400, 400, 0}, firstHigh{500, 500, 0};
  const Point secondLow{600, 600, 0}, secondHigh{700, 700, 0};
  for (int round = 0; round < 2; ++round) {
    set->Clear();
    set->Select(host::kSelectWindow, firstLow, firstHigh, std::nullopt);
    EXPECT_EQ(set->Item(0)->TextString(), "first");
    set->Clear();
    set->Select(host::kSelectWindow, secondLow, secondHigh, std::nullopt);
    EXPECT_EQ(set->Item(0)->TextString(), "second");
  }
  auto held = set->Item(0);
  set->Clear();
  set->Select(host::kSelectWindow, firstLow, firstHigh, std::nullopt);
  EXPECT_EQ(set->Item(0)->TextString(), "first");
  EXPECT_EQ(held->TextString(), "second");
  EXPECT_NE(held, set->Item(0));
  set->Select(host::kSelectWindow, lineLow, lineHigh, std::nullopt);
  EXPECT_THAT(Names(*set), ElementsAre("AcDbLine", "AcDbMText"));

  // A member handed out before the drawing closed fails like every object of it.
  auto member = set->Item(0);
  document->Close(false);
  EXPECT_THROW(member->ObjectName(), host::HostError);
  EXPECT_THROW(set->Item(0), host::HostError);
}

struct WindowCase {
  const char* what;
  Point corner1;
  Point corner2;
  std::vector<std::string> expected;  // object names in drawing order
};

TEST_F(HostTest, WindowTakesEntitiesLyingEntirelyInsideTheActiveSpace) {
  // Model space: the visible LINE (100,100)-(110,110) with a frozen and an off LINE inside it
  // (the off one names its layer in other letter case); the frame INSERT at (200,200) whose
  // extent runs to the nested circle's (206,206).
  const std::vector<WindowCase> cases = {
      {"touching every edge", {100, 100, 0}, {110, 110, 0}, {"AcDbLine"}},
      {"corners given the other way round", {110, 100, 0}, {100, 110, 0}, {"AcDbLine"}},
      {"crossing the left edge", {100.5, 99, 0}, {111, 111, 0}, {}},
      {"crossing the top edge", {99, 99, 0}, {111, 109.5, 0}, {}},
      {"around the nested block reference", {199, 199, 0}, {207, 207, 0}, {"AcDbBlockReference"}},
      {"cutting through the nested block", {199, 199, 0}, {205, 205, 0}, {}},
      {"empty area", {500, 500, 0}, {600, 600, 0}, {}},
  };
  auto document = Open();
  auto set = document->SelectionSets()->Add("Picker");
  for (const WindowCase& c : cases) {
    set->Clear();
    set->Select(host::kSelectWindow, c.corner1, c.corner2, std::nullopt);
    EXPECT_THAT(Names(*set), ElementsAreArray(c.expected)) << c.what;
  }
}

TEST_F(HostTest, WindowFollowsTheActiveSpaceAndNewEntities) {
  auto document = Open();
  auto set = document->SelectionSets()->Add("Picker");
  const Point low{99, 99, 0}, high{111, 111, 0};

  document->SetActiveSpace(host::kPaperSpace);
  set->Select(host::kSelectWindow, low, high, std::nullopt);
  ASSERT_EQ(set->Count(), 1);
  EXPECT_EQ(set->Item(0)->ObjectName(), "AcDbLine");  // the paper space's own LINE

  // An entity added to the paper space is found at once; model space entities never are.
  document->PaperSpace()->AddMText({103, 108, 0}, 5, "note");
  set->Clear();
  set->Select(host::kSelectWindow, low, high, std::nullopt);
  EXPECT_THAT(Names(*set), ElementsAre("AcDbLine", "AcDbMText"));

  document->SetActiveSpace(host::kModelSpace);
  set->Clear();
  set->Select(host::kSelectWindow, Point{400, 400, 0}, Point{500, 500, 0}, std::nullopt);
  EXPECT_THAT(Names(*set), IsEmpty());
  auto added = document->ModelSpace()->AddMText({410, 490, 0}, 20, "late");
  set->Select(host::kSelectWindow, Point{400, 400, 0}, Point{500, 500, 0}, std::nullopt);
  ASSERT_EQ(set->Count(), 1);
  EXPECT_EQ(set->Item(0)->TextString(), "late");

  // Turned about the origin, it leaves the window.
  added->Rotate({0, 0, 0}, 3.14159265358979 / 2);
  set->Clear();
  set->Select(host::kSelectWindow, Point{400, 400, 0}, Point{500, 500, 0}, std::nullopt);
  EXPECT_THAT(Names(*set), IsEmpty());
}

// What the set holds after a window selection, as the concurrent reading gives it.
std::vector<host::WindowMember> Selected(host::AcadSelectionSet& set, const Point& a,
                                         const Point& b) {
  set.Clear();
  set.Select(host::kSelectWindow, a, b, std::nullopt);
  std::vector<host::WindowMember> members;
  for (int i = 0; i < set.Count(); ++i) {
    host::WindowMember& member = members.emplace_back();
    member.objectName = set.Item(i)->ObjectName();
    if (member.objectName == "AcDbText" || member.objectName == "AcDbMText") {
      member.text = set.Item(i)->TextString();
    }
  }
  return members;
}

bool SameMembers(const std::vector<host::WindowMember>& a,
                 const std::vector<host::WindowMember>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].objectName != b[i].objectName || a[i].text != b[i].text) return false;
  }
  return true;
}

// The reading for other threads holds what a window selection of the model space holds, hidden
// layers, added entities and edges alike, whichever space is active; it fails where the
// selection fails.
TEST_F(HostTest, ConcurrentReadingHoldsWhatTheModelSpaceWindowHolds) {
  auto document = Open();
  document->ModelSpace()->AddMText({103, 108, 0}, 5, "added");
  auto set = document->SelectionSets()->Add("Picker");
  const auto reading = document->ConcurrentWindowReading();
  ASSERT_NE(reading, nullptr);
  const std::vector<std::pair<Point, Point>> windows = {
      {{100, 100, 0}, {110, 110, 0}}, {{110, 100, 0}, {100, 110, 0}},
      {{99, 99, 0}, {111, 111, 0}},   {{100.5, 99, 0}, {111, 111, 0}},
      {{199, 199, 0}, {207, 207, 0}}, {{-1e9, -1e9, 0}, {1e9, 1e9, 0}},
      {{500, 500, 0}, {600, 600, 0}},
  };
  std::vector<host::WindowMember> read;
  for (const int space : {host::kModelSpace, host::kPaperSpace}) {
    for (const auto& [a, b] : windows) {
      document->SetActiveSpace(host::kModelSpace);
      const std::vector<host::WindowMember> selected = Selected(*set, a, b);
      document->SetActiveSpace(space);
      reading->Members(a, b, read);
      EXPECT_TRUE(SameMembers(read, selected)) << a.x << "," << a.y << " " << b.x << "," << b.y;
    }
  }
  EXPECT_THROW(reading->Members({std::nan(""), 0, 0}, {1, 1, 0}, read), host::HostError);
  document->Close(false);
  EXPECT_THROW(reading->Members({0, 0, 0}, {1, 1, 0}, read), host::HostError);
}

// A drawing large enough that the window index measures its entities on several threads gives
// the same windows as any other, and a damaged entity fails the open with the first damaged one
// in drawing order, whichever thread met it.
class LargeDrawingTest : public HostTest {
 protected:
  // An R2000 drawing of `count` one-unit texts on a grid of 300 columns, in code page 1252 with a
  // non-ASCII character in every text; `damaged` lists entities whose height is not a number;
  // with `paperEvery`, every such entity (the third, the tenth, ...) is in paper space; with
  // `frameEvery`, every such entity (the fifth, ...) is on layer "Frames".
  std::string Write(int count, const std::vector<int>& damaged = {}, int paperEvery = 0,
                    int frameEvery = 0) {
    std::string dxf =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\n"
        "ANSI_1252\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
    for (int i = 0; i < count; ++i) {
      const bool bad = std::find(damaged.begin(), damaged.end(), i) != damaged.end();
      const bool paper = paperEvery > 0 && i % paperEvery == 3;
      const bool frame = frameEvery > 0 && i % frameEvery == 5;
      dxf += "  0\nTEXT\n  5\n" + std::to_string(100 + i) + (paper ? "\n 67\n1" : "") + "\n  8\n" +
             (frame ? "Frames" : "0") + "\n 10\n" + std::to_string(i % 300) + "\n 20\n" +
             std::to_string(i / 300) + "\n 40\n" + (bad ? std::string("tall") : std::string("1")) +
             "\n  1\ncaf\xe9" + std::to_string(i) + "\n";
    }
    dxf += "  0\nENDSEC\n  0\nEOF\n";
    const std::filesystem::path path = folder_ / "large.dxf";
    std::ofstream(path, std::ios::binary) << dxf;
    return path.string();
  }
};

TEST_F(LargeDrawingTest, WindowsAreThoseOfTheDrawingOrderScan) {
  const auto document = application_->Documents()->Open(Write(60000, {}, 7));
  const auto set = document->SelectionSets()->Add("W");
  // Row 100 of the grid: texts start at whole units and are under one unit high and about nine
  // wide in the standard font, so a window of 15 x 1.5 from x 10 holds the model-space texts of
  // columns 10 to about 15.
  set->Select(host::kSelectWindow, Point{10, 100, 0}, Point{25, 101.5, 0}, std::nullopt);
  std::vector<std::string> texts;
  for (int i = 0; i < set->Count(); ++i) texts.push_back(set->Item(i)->TextString());
  // Columns 10 on in order, leaving out text 30012, which is in paper space.
  ASSERT_GE(texts.size(), 4u);
  int next = 30010;
  for (const std::string& text : texts) {
    if (next % 7 == 3) ++next;
    EXPECT_EQ(text, "caf\u00e9" + std::to_string(next++));
  }
}

// Windows read on many threads at once, over texts some of which were decoded and kept before,
// are those of the selection.
TEST_F(LargeDrawingTest, WindowsReadOnManyThreadsAreThoseOfTheSelection) {
  const auto document = application_->Documents()->Open(Write(60000, {}, 7));
  const auto set = document->SelectionSets()->Add("W");
  set->Select(host::kSelectWindow, Point{0, 50, 0}, Point{300, 51.5, 0}, std::nullopt);
  for (int i = 0; i < set->Count(); ++i) set->Item(i)->TextString();
  std::vector<std::pair<Point, Point>> windows;
  for (int row = 0; row < 200; ++row) {
    windows.push_back({{10.0 + row, 0.0 + row, 0}, {40.0 + row, 1.5 + row, 0}});
  }
  std::vector<std::vector<host::WindowMember>> expected;
  for (const auto& [a, b] : windows) expected.push_back(Selected(*set, a, b));
  const auto reading = document->ConcurrentWindowReading();
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::vector<host::WindowMember> read;
      for (std::size_t w = static_cast<std::size_t>(t); w < windows.size(); w += 3) {
        reading->Members(windows[w].first, windows[w].second, read);
        if (!SameMembers(read, expected[w])) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_GT(expected[50].size(), 10u);
}

// While the host's thread selects windows and decodes and keeps their texts, windows read on
// other threads are those of the selection: the reading reads the file's tags, not what that
// thread keeps. A drawing given an entity hands out a reading only for while its thread waits.
TEST_F(LargeDrawingTest, WindowsReadBesideTheHostsThreadAreThoseOfTheSelection) {
  const auto document = application_->Documents()->Open(Write(60000, {}, 7));
  const auto set = document->SelectionSets()->Add("W");
  std::vector<std::pair<Point, Point>> windows;
  for (int row = 0; row < 200; ++row) {
    windows.push_back({{10.0 + row, 0.0 + row, 0}, {40.0 + row, 1.5 + row, 0}});
  }
  // What each window holds, found before anything is decoded and kept.
  const auto reading = document->ConcurrentWindowReading();
  ASSERT_TRUE(reading->ConcurrentWithHostReading());
  std::vector<std::vector<host::WindowMember>> expected(windows.size());
  for (std::size_t w = 0; w < windows.size(); ++w) {
    reading->Members(windows[w].first, windows[w].second, expected[w]);
  }
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<host::WindowMember> read;
      for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t w = static_cast<std::size_t>(t); w < windows.size(); w += 4) {
          reading->Members(windows[w].first, windows[w].second, read);
          if (!SameMembers(read, expected[w])) ++mismatches;
        }
      }
    });
  }
  // Meanwhile this thread reads the same windows through the selection set, from the last,
  // decoding and keeping every member first.
  for (std::size_t w = windows.size(); w-- > 0;) {
    set->Clear();
    set->Select(host::kSelectWindow, windows[w].first, windows[w].second, std::nullopt);
    for (int i = 0; i < set->Count(); ++i) set->Item(i)->Update();
    if (!SameMembers(Selected(*set, windows[w].first, windows[w].second), expected[w])) {
      ++mismatches;
    }
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_GT(expected[50].size(), 10u);

  document->ModelSpace()->AddMText({10, 10, 0}, 5, "added");
  EXPECT_FALSE(document->ConcurrentWindowReading()->ConcurrentWithHostReading());
}

TEST_F(LargeDrawingTest, LayerFilterOverEveryEntityIsThatOfTheDrawingOrderScan) {
  const auto document = application_->Documents()->Open(Write(60000, {}, 7, 11));
  const auto sets = document->SelectionSets();
  // Some of the frame-layer texts decoded and kept before, by a window over row 100.
  const auto window = sets->Add("W");
  window->Select(host::kSelectWindow, Point{0, 100, 0}, Point{300, 101.5, 0}, std::nullopt);
  for (int i = 0; i < window->Count(); ++i) window->Item(i)->TextString();
  ASSERT_GT(window->Count(), 100);

  const auto set = sets->Add("F");
  set->Select(host::kSelectAll, std::nullopt, std::nullopt, LayerFilter("FRAMES"));
  // Those of both spaces, in drawing order.
  std::vector<std::string> expected;
  for (int i = 5; i < 60000; i += 11) expected.push_back("caf\u00e9" + std::to_string(i));
  std::vector<std::string> texts;
  for (int i = 0; i < set->Count(); ++i) texts.push_back(set->Item(i)->TextString());
  EXPECT_EQ(texts, expected);
}

TEST_F(LargeDrawingTest, DamagedEntityFailsTheOpenWithTheFirstInDrawingOrder) {
  const std::string path = Write(60000, {41000, 17000, 59000});
  try {
    application_->Documents()->Open(path);
    FAIL() << "the damaged drawing opened";
  } catch (const host::HostError& e) {
    EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("\"tall\"")) << e.what();
    // Entity 17000's height is on line 18 + 17000 * 14 + 12 of the file.
    EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr(std::to_string(18 + 17000 * 14 + 12)))
        << e.what();
  }
}

}  // namespace
}  // namespace korvelin::engine::testing
