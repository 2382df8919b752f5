/*
 * Checks how one configured property becomes a Prop element through PickProp, and how PickTitleBar
 * runs PickProp over a whole Props list, raises the events and fills the Pick element. Both share
 * the fixture's state: a drawing that already holds one text, the log of windows selected, the
 * event sink and the error fields. A property failure is recorded in the state and yields nothing
 * or a partial element, while a missing Props, a refused append or an index overflow is thrown. In
 * those thrown cases Pick stays without children, because Props reaches it only once the loop has
 * ended.
 */
#include "extract/title_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/extract/extract_fixture.h"

namespace korvelin::testing {
namespace {

using extract::PickProp;
using extract::PickTitleBar;

// The z of 5 is deliberately not 0, so that a window built with the corner's own z would differ
// from the expected one.
const Point kCorner{400, 10, 5};

// A property whose window (340..380, 15..40 from kCorner) holds the text "A-100".
constexpr const char* kDrawingNo =
    "<P Name=\"No\" Title=\"Drawing no\" Left=\"60\" Right=\"20\" Top=\"30\" Bottom=\"5\"/>";

// The base fixture is constructed first, so the drawing and the result document exist when this
// constructor and pick_ use them.
class TitleBarTest : public ExtractTest {
 protected:
  // The text box 345..375 by 20..35 lies wholly inside the window of kDrawingNo, 340..380 by
  // 15..40, and outside the small windows near the corner that other properties use.
  TitleBarTest() { drawing_.Add(Text("A-100", 345, 20, 375, 35)); }
  xml::Element pick_ = state_.xmlResultDoc->CreateElement("Pick");
};

// Left and Right are subtracted from the corner's x, Top and Bottom are added to its y: 400 - 60 =
// 340, 400 - 20 = 380, 10 + 30 = 40 and 10 + 5 = 15.
TEST_F(TitleBarTest, PropertyWindowIsMeasuredFromTheCorner) {
  const auto props = Config(std::string("<Props>") + kDrawingNo + "</Props>");
  const auto prop = PickProp(state_, props, 0, kCorner);
  ASSERT_FALSE(prop.IsNull());
  // Attributes in the order Name, Title, Value; the window lies at z = 0 whatever the corner's z.
  EXPECT_EQ(prop.Xml(), "<Prop Name=\"No\" Title=\"Drawing no\" Value=\"A-100\"/>");
  EXPECT_EQ(Windows(), std::vector<std::string>{"(340,40,0),(380,15,0)"});
  // The element comes back unattached; appending it is the work of PickTitleBar.
  EXPECT_TRUE(prop.Parent().IsNull());
  EXPECT_FALSE(state_.HasErr);
}

// The window is 395..399 by 11..15, where no text lies. An empty Value means the window was read
// and held nothing, whereas a failed reading leaves the attribute out.
TEST_F(TitleBarTest, PropertyWithoutTextHasAnEmptyValue) {
  const auto props = Config(
      "<Props><P Name=\"N\" Title=\"T\" Left=\"5\" Right=\"1\" Top=\"5\" Bottom=\"1\"/></Props>");
  EXPECT_EQ(PickProp(state_, props, 0, kCorner).Xml(), "<Prop Name=\"N\" Title=\"T\" Value=\"\"/>");
}

// A drawing's text may hold characters XML 1.0 cannot: each becomes U+FFFD, and nothing after a
// U+0000 is cut.
TEST_F(TitleBarTest, TextThatXmlCannotHoldIsRepairedNotCut) {
  // The length of 7 is needed because a plain C string would end at the zero byte. Offsets 395 and
  // 365 give the window 5..35 by 15..40 around this text.
  drawing_.Add(Text(std::string("A\0Z\x1F\xEF\xBF\xBE", 7), 10, 20, 30, 35));
  const auto props = Config(
      "<Props><P Name=\"N\" Title=\"T\" Left=\"395\" Right=\"365\" Top=\"30\" "
      "Bottom=\"5\"/></Props>");
  // The UTF-8 bytes of U+FFFD. One stands for the zero byte, one for 0x1F and a single one for the
  // three bytes of U+FFFE, so a repair goes by character and not by byte.
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(PickProp(state_, props, 0, kCorner).Xml(),
            "<Prop Name=\"N\" Title=\"T\" Value=\"A" + r + "Z" + r + r + "\"/>");
}

// The edges are read before the element is created, so a bad edge gives nothing. Name and Title
// are set afterwards, one by one, so a missing one leaves the element with what was set before it.
struct PropFailure {
  const char* label;
  const char* props;  // the "Props" configuration; the property read is at index 0
  std::int16_t index;
  const char* expected;  // the element returned, "" for nothing
  const char* reason;    // a part of the recorded description
};

class PickPropFailures : public TitleBarTest, public ::testing::WithParamInterface<PropFailure> {};

TEST_P(PickPropFailures, RecordsAndReturnsWhatWasBuilt) {
  const auto& c = GetParam();
  const auto prop = PickProp(state_, Config(c.props), c.index, kCorner);
  // A null element is turned into an empty string here, which keeps "nothing" distinct from an
  // empty "<Prop/>".
  EXPECT_EQ(prop.IsNull() ? std::string() : prop.Xml(), c.expected);
  EXPECT_TRUE(state_.HasErr);
  EXPECT_NE(state_.ErrDescription.find(c.reason), std::string::npos) << state_.ErrDescription;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickPropFailures,
    ::testing::Values(
        PropFailure{"IndexBeyondTheProperties", "<Props><P/></Props>", 1, "", "position 1"},
        PropFailure{"Comment", "<Props><!-- note --></Props>", 0, "", "no attributes"},
        PropFailure{"LeftMissing",
                    "<Props><P Name=\"N\" Title=\"T\" Top=\"1\" Right=\"1\" Bottom=\"1\"/></Props>",
                    0, "", "\"Left\""},
        // The edges are read Left, Top, Right, Bottom: the first bad one is named.
        PropFailure{"LeftBeforeTop",
                    "<Props><P Left=\"x\" Top=\"\" Right=\"1\" Bottom=\"1\"/></Props>", 0, "",
                    "\"Left\""},
        PropFailure{"TopNotANumber",
                    "<Props><P Left=\"1\" Top=\"1cm\" Right=\"1\" Bottom=\"1\"/></Props>", 0, "",
                    "\"Top\""},
        PropFailure{"BottomEmpty",
                    "<Props><P Left=\"1\" Top=\"1\" Right=\"1\" Bottom=\"\"/></Props>", 0, "",
                    "\"Bottom\""},
        PropFailure{"NameMissing",
                    "<Props><P Title=\"T\" Left=\"1\" Top=\"1\" Right=\"1\" Bottom=\"1\"/></Props>",
                    0, "<Prop/>", "\"Name\""},
        PropFailure{"TitleMissing",
                    "<Props><P Name=\"N\" Left=\"1\" Top=\"1\" Right=\"1\" Bottom=\"1\"/></Props>",
                    0, "<Prop Name=\"N\"/>", "\"Title\""}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(TitleBarTest, FailedWindowReadingLeavesThePropWithoutValue) {
  // The only semicolon is the last character, so cutting the font group fails. "A-100" lies in the
  // same window, yet it is lost too, as the whole reading fails.
  drawing_.Add(MText("{\\fArial;", 350, 20, 360, 30));
  const auto prop =
      PickProp(state_, Config(std::string("<Props>") + kDrawingNo + "</Props>"), 0, kCorner);
  EXPECT_EQ(prop.Xml(), "<Prop Name=\"No\" Title=\"Drawing no\"/>");
  EXPECT_TRUE(state_.HasErr);
  EXPECT_EQ(state_.ErrDescription.rfind("Invalid procedure call or argument", 0), 0u)
      << state_.ErrDescription;
}

// OnPick carries the property count and then a position counted from 1, while PickProp's index
// counts from 0. A property with an empty value raises its event like any other.
TEST_F(TitleBarTest, StepRaisesEventsAndFillsPick) {
  const auto titleBar = Config(std::string("<TitleBar Name=\"A3\"><Props>") + kDrawingNo +
                               "<P Name=\"E\" Title=\"Empty\" Left=\"5\" Right=\"1\" Top=\"5\" "
                               "Bottom=\"1\"/></Props></TitleBar>");
  const auto props = PickTitleBar(state_, titleBar, kCorner, pick_);
  const std::string xml =
      "<Props><Prop Name=\"No\" Title=\"Drawing no\" Value=\"A-100\"/>"
      "<Prop Name=\"E\" Title=\"Empty\" Value=\"\"/></Props>";
  EXPECT_EQ(pick_.Xml(), "<Pick>" + xml + "</Pick>");
  // The return value is the very node attached to Pick, not a copy of it.
  EXPECT_EQ(props, pick_.ChildAt(0));
  EXPECT_EQ(sink_->events, (std::vector<std::string>{"OnBeginPick 2", "OnPick 2 1", "OnPick 2 2",
                                                     "OnEndPick " + xml}));
}

TEST_F(TitleBarTest, EmptyPropsStillRaiseBeginAndEnd) {
  PickTitleBar(state_, Config("<TitleBar><Props/></TitleBar>"), kCorner, pick_);
  EXPECT_EQ(sink_->events, (std::vector<std::string>{"OnBeginPick 0", "OnEndPick <Props/>"}));
  EXPECT_EQ(pick_.Xml(), "<Pick><Props/></Pick>");
}

TEST_F(TitleBarTest, PartialPropIsAppendedAndTheStepGoesOn) {
  const auto titleBar =
      Config(std::string(
                 "<TitleBar><Props><P Name=\"N\" Left=\"1\" Top=\"1\" Right=\"0\" Bottom=\"0\"/>") +
             kDrawingNo + "</Props></TitleBar>");
  PickTitleBar(state_, titleBar, kCorner, pick_);
  EXPECT_EQ(pick_.Xml(),
            "<Pick><Props><Prop Name=\"N\"/>"
            "<Prop Name=\"No\" Title=\"Drawing no\" Value=\"A-100\"/></Props></Pick>");
  EXPECT_TRUE(state_.HasErr);  // the later property does not clear the earlier failure
  EXPECT_NE(state_.ErrDescription.find("\"Title\""), std::string::npos);
  EXPECT_EQ(sink_->Matching("OnEndPick").size(), 1u);
}

// The comment node counts as a child, hence 3 in the events. PickProp returns nothing for it, and
// appending that nothing throws before its OnPick is raised.
TEST_F(TitleBarTest, CommentAmongThePropertiesEndsTheStep) {
  const auto titleBar = Config(std::string("<TitleBar><Props>") + kDrawingNo + "<!-- revision -->" +
                               kDrawingNo + "</Props></TitleBar>");
  std::string what;
  try {
    PickTitleBar(state_, titleBar, kCorner, pick_);
    ADD_FAILURE() << "no failure";
  } catch (const xml::XmlError& e) {
    what = e.what();
  }
  // The refused append is what the frame scan records, over PickProp's own description.
  EXPECT_NE(what.find("cannot append nothing"), std::string::npos) << what;
  EXPECT_TRUE(state_.HasErr);
  EXPECT_EQ(sink_->events, (std::vector<std::string>{"OnBeginPick 3", "OnPick 3 1"}));
  EXPECT_EQ(pick_.ChildCount(), 0u);
  EXPECT_EQ(Windows().size(), 1u);  // the third property is not read
}

// One case is a null title bar, the other a title bar with no Props child; both must fail before
// the sink hears of a step that would never end.
TEST_F(TitleBarTest, MissingTitleBarOrPropsFailsBeforeAnyEvent) {
  for (const auto& titleBar :
       {xml::Element(), Config("<TitleBar Name=\"A3\"><Signs/></TitleBar>")}) {
    EXPECT_THROW(PickTitleBar(state_, titleBar, kCorner, pick_), Failure);
  }
  EXPECT_TRUE(sink_->events.empty());
  EXPECT_EQ(pick_.ChildCount(), 0u);
}

// With 32,769 properties the indexes would run to 32,768, one past the largest signed 16-bit
// value. The count and the position in the event are wider, so position 32,768 is still reported
// before the overflow.
TEST_F(TitleBarTest, PropertyIndexIs16Bit) {
  std::string text = "<TitleBar><Props>";
  for (int i = 0; i < 32769; ++i) {
    text += "<P Name=\"N\" Title=\"T\" Left=\"1\" Top=\"1\" Right=\"0\" Bottom=\"0\"/>";
  }
  text += "</Props></TitleBar>";
  EXPECT_EQ(SystemErrorKindOf([&] { PickTitleBar(state_, Config(text), kCorner, pick_); }),
            SystemError::Kind::kOverflow);
  // Index 32,767 is the last one read.
  EXPECT_EQ(sink_->events.back(), "OnPick 32769 32768");
  EXPECT_EQ(pick_.ChildCount(), 0u);
}

}  // namespace
}  // namespace korvelin::testing
