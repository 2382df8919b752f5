/*
 * Checks how GetTextInWindow selects the entities inside a window, walks them in set order and
 * joins their texts into one string. Single-line texts are taken as they are and multi-line texts
 * first lose their font group; the separator depends on the kind of text it follows. The readings
 * of one document share a named selection set, which must be cleared before each selection.
 * Failures are thrown to the caller, and only a set that cannot be created is also recorded in the
 * state.
 */
#include "extract/window_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/extract/extract_fixture.h"

namespace korvelin::testing {
namespace {

using extract::GetTextInWindow;

const Point kLow{0, 0, 0};
const Point kHigh{100, 100, 0};

struct WindowCase {
  const char* label;
  std::vector<TestEntity> entities;  // in set order, all inside the window
  std::string expected;
};

// Carries a text and lies inside the window, so only its object name can keep it out of the
// result.
TestEntity Line() {
  TestEntity e;
  e.objectName = "AcDbLine";
  e.text = "not a text";
  e.minX = e.minY = 10;
  e.maxX = e.maxY = 20;
  return e;
}

TestEntity InsideText(const std::string& s) { return Text(s, 10, 10, 20, 20); }
TestEntity InsideMText(const std::string& s) { return MText(s, 10, 10, 20, 20); }

class WindowTextRules : public ExtractTest, public ::testing::WithParamInterface<WindowCase> {};

// Set order is the order of adding, and the expected strings depend on it: a single-line "A"
// before a multi-line "B" gives "A,B", the reverse gives "B\r\nA".
TEST_P(WindowTextRules, JoinsTheTextsOfTheWindow) {
  for (const auto& e : GetParam().entities) drawing_.Add(e);
  EXPECT_EQ(GetTextInWindow(state_, kLow, kHigh), GetParam().expected);
  EXPECT_FALSE(state_.HasErr);
}

// A text is skipped when it and its separator already occur in the result: after "AB," the piece
// "B," is found, but after "B," the piece "AB," is not. A multi-line text with a semicolon keeps
// what follows the first one, less its last character, normally the closing brace: "a;b;c" gives
// "b;" and "ab;c" gives nothing. One trailing separator is removed at the end, so "x," keeps its
// own comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowTextRules,
    ::testing::Values(
        WindowCase{"Empty", {}, ""}, WindowCase{"OnlyOtherObjects", {Line()}, ""},
        WindowCase{"TwoSingleLine", {InsideText("A"), InsideText("B")}, "A,B"},
        WindowCase{"TwoMultiLine", {InsideMText("A"), InsideMText("B")}, "A\r\nB"},
        WindowCase{"SingleThenMulti", {InsideText("A"), InsideMText("B")}, "A,B"},
        WindowCase{"MultiThenSingle", {InsideMText("B"), InsideText("A")}, "B\r\nA"},
        WindowCase{
            "MultiSingleMulti", {InsideMText("X"), InsideText("A"), InsideMText("Y")}, "X\r\nA,Y"},
        WindowCase{"OtherObjectsSkipped", {InsideText("A"), Line(), InsideText("B")}, "A,B"},
        WindowCase{"RepeatGivenOnce", {InsideText("A"), InsideText("A")}, "A"},
        WindowCase{"RepeatByContainment", {InsideText("AB"), InsideText("B")}, "AB"},
        WindowCase{"ContainmentNeedsTheSeparator", {InsideText("B"), InsideText("AB")}, "B,AB"},
        WindowCase{"MultiRepeatGivenOnce", {InsideMText("A"), InsideMText("A")}, "A"},
        WindowCase{"RepeatIsCaseSensitive", {InsideText("a"), InsideText("A")}, "a,A"},
        WindowCase{"FontGroup", {InsideMText("{\\fArial;Drawing no}")}, "Drawing no"},
        WindowCase{"FontGroupWideCharacters",
                   {InsideMText("{\\f\xE5\xAE\x8B\xE4\xBD\x93;\xE5\x9B\xBE\xE5\x8F\xB7}")},
                   "\xE5\x9B\xBE\xE5\x8F\xB7"},
        WindowCase{"LastCharacterIsWide", {InsideMText("a;b\xE6\x96\x87")}, "b"},
        WindowCase{"NoSemicolonTakenWhole", {InsideMText("{plain}")}, "{plain}"},
        WindowCase{"CutAtFirstSemicolon", {InsideMText("a;b;c")}, "b;"},
        WindowCase{"SemicolonBeforeLast", {InsideMText("ab;c")}, ""},
        WindowCase{"MultiLineKeepsItsTrailingComma", {InsideMText("x,")}, "x,"},
        WindowCase{"OnlyOneCommaTrimmed", {InsideText("x,")}, "x,"},
        WindowCase{"EmptySingleLine", {InsideText("")}, ""}),
    [](const auto& param) { return std::string(param.param.label); });

// The second text starts inside at 90 but ends at 110, past the edge at 100; partial overlap is
// not enough.
TEST_F(ExtractTest, WindowTakesOnlyEntitiesLyingInside) {
  drawing_.Add(Text("in", 10, 10, 20, 20));
  drawing_.Add(Text("across", 90, 90, 110, 110));
  drawing_.Add(Text("out", 200, 10, 210, 20));
  // Corners in either order span the same window.
  EXPECT_EQ(GetTextInWindow(state_, kHigh, kLow), "in");
}

// Pins the exact host traffic. The single-line test comes first, so "A" needs one ObjectName call
// and "B" needs two before its text is read. The entity count is fetched once, before the loop.
TEST_F(ExtractTest, WindowReadingCallsTheHostInOrder) {
  drawing_.Add(InsideText("A"));
  drawing_.Add(InsideMText("B"));
  GetTextInWindow(state_, Point{1, 2, 7}, Point{30, 40, 7});
  const std::vector<std::string> expected{
      "Document.SelectionSets()", "SelectionSets.Count()", "SelectionSets.Add(Picker)",
      "SelectionSet.Clear(Picker)",
      // The window goes to the host exactly as given: the caller decides its z.
      "SelectionSet.Select(0,(1,2,7),(30,40,7))", "messages", "SelectionSet.Count()",
      // Every test and every read fetches the entity again.
      "SelectionSet.Item(0)", "Entity.ObjectName()", "SelectionSet.Item(0)", "Entity.TextString()",
      "SelectionSet.Item(1)", "Entity.ObjectName()", "SelectionSet.Item(1)", "Entity.ObjectName()",
      "SelectionSet.Item(1)", "Entity.TextString()", "messages"};
  EXPECT_EQ(host_.Log().Calls(), expected);
}

// The two windows meet at 50 and each holds one text, so a set that was not cleared would give
// both texts the second time.
TEST_F(ExtractTest, WindowReadingsShareOneSelectionSet) {
  drawing_.Add(Text("first", 10, 10, 20, 20));
  drawing_.Add(Text("second", 60, 60, 70, 70));
  EXPECT_EQ(GetTextInWindow(state_, Point{0, 0, 0}, Point{50, 50, 0}), "first");
  // The second reading finds the set by name and clears it, so nothing of the first remains.
  EXPECT_EQ(GetTextInWindow(state_, Point{50, 50, 0}, Point{100, 100, 0}), "second");
  EXPECT_EQ(host_.Log().Count("SelectionSets.Add"), 1u);
}

// In "abc;" nothing follows the semicolon, so there is no last character to drop, unlike "ab;c"
// where the rest is just one character. The "A" already collected is not returned.
TEST_F(ExtractTest, FirstSemicolonAsLastCharacterIsAnInvalidArgument) {
  drawing_.Add(InsideText("A"));
  drawing_.Add(InsideMText("abc;"));
  std::string what;
  EXPECT_EQ(SystemErrorKindOf([&] { GetTextInWindow(state_, kLow, kHigh); }, &what),
            SystemError::Kind::kInvalidArgument);
  EXPECT_NE(what.find("abc;"), std::string::npos) << what;
  EXPECT_FALSE(state_.HasErr);  // the caller records it
}

// One single-line text is enough to reach all six calls. SelectionSets.Add is not among them
// because its failure is recorded rather than passed on.
TEST_F(ExtractTest, FailingHostCallEndsTheReading) {
  for (const char* call : {"SelectionSet.Clear", "SelectionSet.Select", "SelectionSet.Count",
                           "SelectionSet.Item", "Entity.ObjectName", "Entity.TextString"}) {
    SCOPED_TRACE(call);
    // A new host and state for each call keep one injected fault from stopping the next round
    // early.
    TestHost host;
    host.AddDrawing("d.dwg").Add(InsideText("A"));
    picker::PickerState state;
    state.acadDoc = host.Application()->Documents()->Open("d.dwg");
    host.Faults().Fail(call, std::string(call) + " refused");
    try {
      GetTextInWindow(state, kLow, kHigh);
      ADD_FAILURE() << "no failure";
    } catch (const host::HostError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(call) + " refused");
    }
    EXPECT_FALSE(state.HasErr);
  }
}

// Two failures follow each other: the refused Add is recorded in the state, then clearing the set
// that does not exist throws. The description keeps the first cause, which the thrown kind alone
// would not show.
TEST_F(ExtractTest, MissingSelectionSetIsRecordedThenFailsTheClear) {
  host_.Faults().Fail("SelectionSets.Add", "no more sets");
  EXPECT_EQ(SystemErrorKindOf([&] { GetTextInWindow(state_, kLow, kHigh); }),
            SystemError::Kind::kObjectRequired);
  EXPECT_TRUE(state_.HasErr);
  EXPECT_EQ(state_.ErrDescription, "no more sets");
}

// 32,767 is the largest signed 16-bit value, so that many entities still pass and one more
// overflows. Equal texts keep the result down to a single "same" through the repeat rule.
TEST_F(ExtractTest, EntityCounterIs16Bit) {
  for (int i = 0; i < 32767; ++i) drawing_.Add(InsideText("same"));
  EXPECT_EQ(GetTextInWindow(state_, kLow, kHigh), "same");
  drawing_.Add(InsideText("one too many"));
  std::string what;
  EXPECT_EQ(SystemErrorKindOf([&] { GetTextInWindow(state_, kLow, kHigh); }, &what),
            SystemError::Kind::kOverflow);
  EXPECT_NE(what.find("32768"), std::string::npos) << what;
}

}  // namespace
}  // namespace korvelin::testing
