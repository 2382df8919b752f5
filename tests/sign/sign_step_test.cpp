/*
 * Tests sign::SignFrame, which draws one frame's signs into the boxes of a title bar and appends
 * their properties to the frame's "Props". RunStep passes the fixture's state, title bar, sign
 * list root and "Pick"; the sink supplies the sign string and logs the events. The tests then read
 * back that log, the drawn entities, the properties and the list. Entries from the sign string
 * belong to one frame, so the list must read the same afterwards, even when the step fails.
 */
#include "sign/sign_step.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "tests/sign/sign_fixture.h"

namespace korvelin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

const Point kCorner{100.0, 0.0, 0.0};

// Three boxes around kCorner: a picture with its own property name, two texts without.
constexpr const char* kTitleBar = R"(<TitleBar Name="A3"><Props/><Signs>
  <Sign Key="Designer" Left="60" Top="20" Right="40" Bottom="10" Type="Picture" Angle="0"
        FontName="" FontSize="" PropName="DesignerSign" PropTitle="Designed by"/>
  <Sign Key="Checker" Left="30" Top="20" Right="10" Bottom="10" Type="Text" Angle="0"
        FontName="Arial" FontSize=".5"/>
  <Sign Key="Approver" Left="30" Top="40" Right="10" Bottom="30" Type="Text" Angle="0"
        FontName="" FontSize=".5"/>
</Signs></TitleBar>)";

// "Designer" has no property name or title and takes them from its box, while "Checker" brings its
// own because its box has none. The "Approver" box has no entry here, which leaves it free for the
// ones that tests add.
constexpr const char* kSignList = R"(<Signs>
  <Sign Key="Designer" Value="d.png" PropValue="Smith"/>
  <Sign Key="Checker" Value="Jones" PropName="CheckerName" PropTitle="Checked by" PropValue="Jones"/>
</Signs>)";

// A sink whose OnSign handler fails at one position.
class FailingSink : public RecordingSink {
 public:
  explicit FailingSink(std::int32_t failAt) : failAt_(failAt) {}
  void OnSign(std::int32_t count, std::int32_t point) override {
    // Logged before the throw, so the failing position is the last event: with failAt 2 of 3 the
    // log ends in "OnSign 3 2".
    RecordingSink::OnSign(count, point);
    if (point == failAt_) throw SystemError(SystemError::Kind::kInvalidArgument, "handler failed");
  }

 private:
  std::int32_t failAt_;
};

class SignStepTest : public SignTest {
 protected:
  SignStepTest() : titleBar_(Config(kTitleBar)) {
    LoadSigns(kSignList);
    // The frame's "Pick" as the title-bar pass leaves it: "Props" with one title-bar property.
    pick_ = state_.ResultDoc().CreateElement("Pick");
    xml::Element props = pick_.AppendChild(state_.ResultDoc().CreateElement("Props"));
    xml::Element title = state_.ResultDoc().CreateElement("Prop");
    title.SetAttribute("Name", "DrawingNo");
    props.AppendChild(title);
  }

  void RunStep(bool IsPick = true) {
    sign::SignFrame(state_, titleBar_, state_.xmlSignEle, kCorner, pick_, IsPick);
  }

  // Text of the whole sign document, so comparing it before and after a run shows a leftover entry
  // as well as a lost one.
  std::string SignList() const { return state_.xmlSignDoc->Xml(); }
  std::string Props() const { return pick_.SelectSingleNode("Props").Xml(); }

  // The text or image file of each drawn entity, in drawing order.
  std::vector<std::string> Drawn() const {
    std::vector<std::string> out;
    for (const auto& entity : Added()) {
      out.push_back(entity.addedBy == "AddRaster" ? entity.addedFile : entity.text.value_or(""));
    }
    return out;
  }

  xml::Element titleBar_;
  xml::Element pick_;
};

TEST_F(SignStepTest, EmptySignListRaisesOnlyBeginAndEnd) {
  LoadSigns("<Signs/>");
  RunStep();
  EXPECT_THAT(sink_->events, ElementsAre("OnBeginSign 0 ", "OnEndSign"));
  EXPECT_THAT(Added(), IsEmpty());
}

// The string's five items are key, value, property name, title and property value. OnBeginSign
// reports the list's own 2 entries; OnSign then counts 2 + 1 = 3, with the added one at position
// 3.
TEST_F(SignStepTest, AddedEntriesAreResolvedLastAndRemovedAfterwards) {
  const std::string before = SignList();
  sink_->signString = "Approver,Brown,ApproverName,Approved by,Brown";
  RunStep();

  EXPECT_THAT(sink_->events,
              ElementsAre("OnBeginSign 2 ", "OnSign 3 1", "OnSign 3 2", "OnSign 3 3", "OnEndSign"));
  // Jones carries a font code because the "Checker" box names Arial; the "Approver" box has an
  // empty FontName, so Brown is plain text.
  EXPECT_THAT(Drawn(), ElementsAre("d.png", "{\\fArial;Jones}", "Brown"));
  EXPECT_EQ(Props(), R"(<Props><Prop Name="DrawingNo"/>)"
                     R"(<Prop Name="DesignerSign" Title="Designed by" Value="Smith"/>)"
                     R"(<Prop Name="CheckerName" Title="Checked by" Value="Jones"/>)"
                     R"(<Prop Name="ApproverName" Title="Approved by" Value="Brown"/></Props>)");
  EXPECT_EQ(SignList(), before);
  EXPECT_FALSE(state_.HasErr);
}

TEST_F(SignStepTest, AddedEntryWithARepeatedKeyLeavesTheListAsPassed) {
  const std::string before = SignList();
  sink_->signString = "Checker,Brown,,,";
  RunStep();
  // Both entries of the key are drawn into the same box.
  const auto added = Added();
  ASSERT_THAT(added, SizeIs(3));
  EXPECT_EQ(added[1].addedInsertion, added[2].addedInsertion);
  EXPECT_EQ(added[2].text, "{\\fArial;Brown}");
  // Removal has to hit the added entry: deleting the first "Checker" found would take the client's
  // Jones.
  EXPECT_EQ(SignList(), before);

  // The next frame sees the client's own two entries, the "Checker" one included.
  sink_->events.clear();
  sink_->signString.clear();
  drawing_.entities.clear();
  RunStep();
  EXPECT_THAT(sink_->events,
              ElementsAre("OnBeginSign 2 ", "OnSign 2 1", "OnSign 2 2", "OnEndSign"));
  EXPECT_THAT(Drawn(), ElementsAre("d.png", "{\\fArial;Jones}"));
}

TEST_F(SignStepTest, SignStringNotInFivesFailsTheFrameButNotTheList) {
  const std::string before = SignList();
  // Five items and a trailing comma: the second group lacks its "Value".
  sink_->signString = "Approver,Brown,N,T,V,";
  try {
    RunStep();
    ADD_FAILURE() << "the step did not fail";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.kind(), SystemError::Kind::kSubscriptOutOfRange);
  }
  // The complete first group is not drawn either: the failure comes before the first entry is
  // handled.
  EXPECT_THAT(sink_->events, ElementsAre("OnBeginSign 2 "));
  EXPECT_THAT(Added(), IsEmpty());
  EXPECT_EQ(SignList(), before);

  sink_->events.clear();
  sink_->signString.clear();
  RunStep();
  EXPECT_THAT(sink_->Matching("OnSign"), ElementsAre("OnSign 2 1", "OnSign 2 2"));
}

TEST_F(SignStepTest, HandlerFailurePartWayStillRemovesTheAddedEntries) {
  const std::string before = SignList();
  auto failing = std::make_shared<FailingSink>(2);
  failing->signString = "Approver,Brown,N,T,V";
  // The fixture's sink was the first advised on this state, so 1 is its number.
  state_.events.Unadvise(1);
  state_.events.Advise(failing);
  EXPECT_THROW(RunStep(), SystemError);
  EXPECT_THAT(failing->events, ElementsAre("OnBeginSign 2 ", "OnSign 3 1", "OnSign 3 2"));
  EXPECT_EQ(SignList(), before);
}

// The root is "List" here, so adding and removing cannot depend on the name "Signs". Ten items
// make two groups, handled in string order after the list's own entry: Jones, Brown, Green.
TEST_F(SignStepTest, AddedEntriesLeaveARootOfAnyName) {
  LoadSigns(R"(<List><Sign Key="Checker" Value="Jones"/></List>)");
  const std::string before = SignList();
  sink_->signString = "Approver,Brown,N,T,V,Checker,Green,,,";
  RunStep();
  EXPECT_THAT(sink_->Matching("OnEndSign"), SizeIs(1));
  EXPECT_THAT(Drawn(), ElementsAre("{\\fArial;Jones}", "Brown", "{\\fArial;Green}"));
  EXPECT_EQ(SignList(), before);
}

TEST_F(SignStepTest, PropertiesAreDroppedWhenPickIsOff) {
  // This "Pick" has no "Props", so the run also shows that with IsPick false the step neither
  // needs nor creates one.
  xml::Element emptyPick = state_.ResultDoc().CreateElement("Pick");
  pick_ = emptyPick;
  RunStep(/*IsPick=*/false);
  EXPECT_THAT(Drawn(), ElementsAre("d.png", "{\\fArial;Jones}"));
  EXPECT_EQ(pick_.Xml(), "<Pick/>");
}

// A null title bar and a null sign root must both be refused before clients hear of the frame, so
// the log is still empty after the two calls.
TEST_F(SignStepTest, MissingTitleBarOrSignRootFailsBeforeOnBeginSign) {
  EXPECT_THROW(sign::SignFrame(state_, xml::Element(), state_.xmlSignEle, kCorner, pick_, true),
               SystemError);
  LoadSigns("not a sign list");
  EXPECT_TRUE(state_.xmlSignEle.IsNull());
  EXPECT_THROW(RunStep(), SystemError);
  EXPECT_THAT(sink_->events, IsEmpty());
}

// The parser's reason for refusing the sign list (its fault and line, the size or depth bound)
// stays in the frame's failure.
TEST_F(SignStepTest, RefusedSignListFailsWithTheParsersReason) {
  std::string nested;
  // Each "<S>" is 3 characters, so the 257th, the first past the bound of 256, ends at column 257
  // * 3 = 771.
  for (int i = 0; i < 300; ++i) nested += "<S>";
  // In the first text the ampersand is character 21, and column 22 is the space where a name
  // should start. The third text is one byte over the size bound.
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"<Signs><Sign Key=\"a & b\"/></Signs>", "line 1, column 22: xmlParseEntityRef: no name"},
      {nested, "line 1, column 771: elements are nested deeper than 256"},
      {std::string(xml::Document::kMaxInputBytes + 1, ' '), "the input is larger than 64 MiB"},
  };
  for (const auto& c : cases) {
    LoadSigns(c.text);
    try {
      RunStep();
      ADD_FAILURE() << "no failure for " << c.reason;
    } catch (const SystemError& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr(std::string("the sign list did not parse "
                                                                 "into a document with a root "
                                                                 "element: ") +
                                                     c.reason));
    }
  }
}

// Without boxes there are no names to borrow: "Designer" has none of its own and gives no
// property, "Checker" does.
TEST_F(SignStepTest, TitleBarWithoutSignBoxesGivesTheEntriesOwnProperties) {
  titleBar_ = Config(R"(<TitleBar Name="A4"><Props/></TitleBar>)");
  RunStep();
  EXPECT_THAT(Added(), IsEmpty());
  EXPECT_EQ(Props(), R"(<Props><Prop Name="DrawingNo"/>)"
                     R"(<Prop Name="CheckerName" Title="Checked by" Value="Jones"/></Props>)");
}

// Positions count the comment node too: it takes position 1 and draws nothing. The line breaks
// between the entries of kSignList are not counted, as its totals of 2 show.
TEST_F(SignStepTest, CommentCountsAsAnEntryWithoutAnything) {
  LoadSigns(R"(<Signs><!-- reviewed --><Sign Key="Checker" Value="Jones"/></Signs>)");
  RunStep();
  EXPECT_THAT(sink_->events,
              ElementsAre("OnBeginSign 2 ", "OnSign 2 1", "OnSign 2 2", "OnEndSign"));
  EXPECT_THAT(Drawn(), ElementsAre("{\\fArial;Jones}"));
}

TEST_F(SignStepTest, MissingImageIsRecordedAndTheOtherSignsAreStillDrawn) {
  // A host failure while drawing is recorded in the state and the remaining entries go on, unlike
  // a failure thrown by an event handler, which ends the step.
  host_.Faults().Fail("Block.AddRaster", "File not found: d.png");
  RunStep();
  EXPECT_TRUE(state_.HasErr);
  EXPECT_EQ(state_.ErrDescription, "File not found: d.png");
  EXPECT_THAT(Drawn(), ElementsAre("{\\fArial;Jones}"));
  EXPECT_EQ(Props(), R"(<Props><Prop Name="DrawingNo"/>)"
                     R"(<Prop Name="DesignerSign" Title="Designed by" Value="Smith"/>)"
                     R"(<Prop Name="CheckerName" Title="Checked by" Value="Jones"/></Props>)");
  EXPECT_THAT(sink_->Matching("OnEndSign"), SizeIs(1));
}

// Indices start at 0 and a signed 16-bit integer ends at 32767, so 32768 entries are handled and
// the 32769th overflows. The last event therefore carries position 32768 of 32769, and OnEndSign
// is not raised.
TEST_F(SignStepTest, EntryPastTheSixteenBitIndexOverflows) {
  std::string list = "<Signs>";
  for (int i = 0; i < 32769; ++i) list += "<Sign/>";
  list += "</Signs>";
  LoadSigns(list);
  try {
    RunStep();
    ADD_FAILURE() << "the step did not fail";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.kind(), SystemError::Kind::kOverflow);
  }
  const auto signed_ = sink_->Matching("OnSign ");
  ASSERT_THAT(signed_, SizeIs(32768));
  EXPECT_EQ(signed_.back(), "OnSign 32769 32768");
  EXPECT_THAT(sink_->Matching("OnEndSign"), IsEmpty());
}

}  // namespace
}  // namespace korvelin::testing
