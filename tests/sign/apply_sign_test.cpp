/*
 * Runs sign::ApplySign on one entry of a sign list and checks both of its results: the property it
 * returns and the picture or text it puts into the drawing. Apply loads the list into state_,
 * builds the title bar's boxes from text and hands both over, so each test is mostly a table of
 * attribute texts and expected outcomes. The two results are independent: a box that cannot be
 * drawn still leaves the property, and an entry without a property name is still drawn. Tables
 * that expect drawings clear drawing_.entities before each case, because Added() would otherwise
 * also return what earlier cases drew.
 */
#include "sign/apply_sign.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/sign/sign_fixture.h"

namespace korvelin::testing {
namespace {

using ::testing::SizeIs;

// The corner's z is not 0 on purpose: the box lies in the drawing's plane whatever it is.
const Point kCorner{100.0, 50.0, 7.0};

// A picture box around kCorner spanning (70, 55)-(80, 73): 10 wide, 18 high.
constexpr const char* kPictureBox =
    R"(Key="K" Left="30" Top="23" Right="20" Bottom="5" Type="Picture" Angle="0" FontName="")"
    R"( FontSize="")";

// Fixture for a call of ApplySign from two pieces of XML text. It adds no state of its own:
// state_, drawing_ and host_ come from SignTest.
class ApplySignTest : public SignTest {
 protected:
  // Resolves the first entry of `signList` against the boxes of the "Signs" text `signs`, and
  // gives the property as XML text, "" for nothing.
  std::string Apply(const std::string& signs, const std::string& signList,
                    const Point& corner = kCorner, std::int16_t index = 0) {
    // The list has to be loaded first, because the call below passes state_.xmlSignEle.
    LoadSigns(signList);
    // Empty text gives a null element, a title bar with no "Signs" at all, which is a different
    // input from an empty "<Signs/>".
    const xml::Element signsCfg = signs.empty() ? xml::Element() : Config(signs);
    const xml::Element prop = sign::ApplySign(state_, signsCfg, state_.xmlSignEle, index, corner);
    // "" means that no property came back. A property whose value is empty still gives a full
    // "<Prop .../>" text, so the two cannot be confused.
    return prop.IsNull() ? "" : prop.Xml();
  }

  // A "Signs" element with one "Sign": a title bar's box, or a sign list's entry.
  static std::string OneSign(const std::string& attributes) {
    // The attributes go into the XML as they are, so the caller supplies the quotes and any
    // escaping.
    return "<Signs><Sign " + attributes + "/></Signs>";
  }
};

// Both the left edge and the width are ties here: 69.5 goes up to 70 and 80 - 69.5 = 10.5 goes
// down to 10, since each takes the even neighbour. The height is 23 - 5 = 18.
TEST_F(ApplySignTest, WorkedExampleRoundsTheLeftEdgeToEven) {
  // Left 30.5 and Right 20 around Cx 100: point1.x 69.5, point2.x 80, so left 70 and width 10.
  Apply(OneSign(R"(Key="K" Left="30.5" Top="23" Right="20" Bottom="5" Type="Picture" Angle="0")"
                R"( FontName="" FontSize="")"),
        OneSign(R"(Key="K" Value="sign.png")"), {100, 0, 7});
  const auto added = Added();
  ASSERT_THAT(added, SizeIs(1));
  EXPECT_EQ(added[0].addedInsertion, (Point{70, 5, 0}));
  EXPECT_EQ(added[0].imageWidth, 10);
  EXPECT_EQ(added[0].imageHeight, 18);
  EXPECT_FALSE(state_.HasErr);
}

// One edge attribute spoiled while the other three keep the values of kPictureBox. The height
// stands before the width in the rows.
struct CoordinateCase {
  const char* edge;
  std::optional<std::string> text;  // nullopt: the attribute is left out
  Point insertion;
  double imageHeight;
  double imageWidth;
};

// An edge that cannot be read becomes the drawing coordinate 0, not an offset of 0 from the
// corner, and the other edges keep their values. With Top "abc" the height is 0 - 55 = -55, drawn
// as 55; with Right left out the width is 0 - 70 = -70, drawn as 70.
TEST_F(ApplySignTest, EachBoxCoordinateFailsOnItsOwnToZero) {
  const std::vector<CoordinateCase> cases = {
      {"Left", std::nullopt, {0, 55, 0}, 18, 80},  // point1.x = 0, not Cx
      {"Top", "abc", {70, 55, 0}, 55, 10},         // point1.y = 0, not Cy
      {"Right", std::nullopt, {70, 55, 0}, 18, 70},
      {"Bottom", "", {70, 0, 0}, 73, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    drawing_.entities.clear();
    std::string box = R"(Key="K" Type="Picture" Angle="0" FontName="" FontSize="")";
    for (const auto& [edge, value] : std::vector<std::pair<std::string, std::string>>{
             {"Left", "30"}, {"Top", "23"}, {"Right", "20"}, {"Bottom", "5"}}) {
      // Only the edge under test gets the case's text; with nullopt neither branch runs and the
      // attribute stays out of the box.
      if (edge != c.edge) {
        box += " " + edge + "=\"" + value + "\"";
      } else if (c.text) {
        box += " " + edge + "=\"" + *c.text + "\"";
      }
    }
    Apply(OneSign(box), OneSign(R"(Key="K" Value="sign.png")"));
    const auto added = Added();
    ASSERT_THAT(added, SizeIs(1));
    EXPECT_EQ(added[0].addedInsertion, c.insertion);
    EXPECT_EQ(added[0].imageHeight, c.imageHeight);
    EXPECT_EQ(added[0].imageWidth, c.imageWidth);
  }
  // An unreadable coordinate does not count as an error of the run.
  EXPECT_FALSE(state_.HasErr);
}

// rotationDegrees and height are read only when drawn is true; in the other rows their zeros mean
// nothing.
struct ReadingCase {
  const char* angle;
  const char* fontSize;
  bool drawn;
  double rotationDegrees;
  double height;
};

// The angle is rounded to a whole 16-bit number, and the font size is read with a "0" put in
// front, then multiplied by the box height of 18: ".5" reads as 0.5 and gives 9, "2" reads as 02
// and gives 36. An empty size is therefore 0 and draws, while an empty angle is unreadable and
// stops the drawing.
TEST_F(ApplySignTest, AngleRoundsHalvesToEvenAndFontSizeReadsAfterALeadingZero) {
  const std::vector<ReadingCase> cases = {
      {"90.5", ".5", true, 90, 9}, {"91.5", ".5", true, 92, 9},
      {"-0.5", ".5", true, 0, 9},  {"0", "", true, 0, 0},  // "0"
      {"0", "2", true, 0, 36},                             // "02"
      {"0", "0.25", true, 0, 4.5}, {"", ".5", false, 0, 0},
      {"abc", ".5", false, 0, 0},  {"32767.5", ".5", false, 0, 0},  // 32768 does not fit 16 bits
      {"0", "x", false, 0, 0},     {"0", "-1", false, 0, 0},        // "0-1" is not a number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.angle) + " / " + c.fontSize);
    drawing_.entities.clear();
    const std::string box = std::string(R"(Key="K" Left="30" Top="23" Right="20" Bottom="5")") +
                            R"( Type="Text" FontName="" Angle=")" + c.angle + R"(" FontSize=")" +
                            c.fontSize + "\"";
    const std::string prop =
        Apply(OneSign(box), OneSign(R"(Key="K" Value="Approved" PropName="N" PropValue="V")"));
    // The property does not depend on the drawing.
    EXPECT_EQ(prop, R"(<Prop Name="N" Title="" Value="V"/>)");
    const auto added = Added();
    // This must stop the test on a mismatch, because added[0] is used below.
    ASSERT_EQ(added.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    ASSERT_THAT(added[0].rotations, SizeIs(1));
    // The second half of a recorded rotation is in radians, hence the factor.
    EXPECT_DOUBLE_EQ(added[0].rotations[0].second, c.rotationDegrees * kDegree);
    EXPECT_EQ(added[0].height, c.height);
  }
  EXPECT_FALSE(state_.HasErr);
}

// Unlike a coordinate, these attributes have no fallback: when one is absent nothing is drawn, and
// no error is recorded.
TEST_F(ApplySignTest, MissingDrawingValueSkipsTheDrawingButNotTheProperty) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(Key="K" Left="30" Top="23" Right="20" Bottom="5" Angle="0" FontName="" FontSize="")",
       "Type"},
      {R"(Key="K" Left="30" Top="23" Right="20" Bottom="5" Type="Picture" FontName="")"
       R"( FontSize="")",
       "Angle"},
      // A picture box needs the font attributes too, though they may be empty.
      {R"(Key="K" Left="30" Top="23" Right="20" Bottom="5" Type="Picture" Angle="0")"
       R"( FontSize="")",
       "FontName"},
      {R"(Key="K" Left="30" Top="23" Right="20" Bottom="5" Type="Picture" Angle="0")"
       R"( FontName="")",
       "FontSize"},
  };
  for (const auto& [box, missing] : cases) {
    SCOPED_TRACE(missing);
    // The property's value comes from PropValue, which this entry lacks, so it is empty; the
    // entry's Value, "sign.png", never shows up in it.
    EXPECT_EQ(Apply(OneSign(box), OneSign(R"(Key="K" Value="sign.png" PropName="N")")),
              R"(<Prop Name="N" Title="" Value=""/>)");
  }
  SCOPED_TRACE("Value");
  EXPECT_EQ(Apply(OneSign(kPictureBox), OneSign(R"(Key="K" PropName="N")")),
            R"(<Prop Name="N" Title="" Value=""/>)");
  // The entities are not cleared between the calls above, so this one check covers them all.
  EXPECT_TRUE(Added().empty());
  EXPECT_FALSE(state_.HasErr);
}

// The box and entry texts hold just the property attributes; the test adds the key, the geometry
// and the sign's value.
struct PropertyCase {
  const char* name;
  const char* boxAttributes;
  const char* entryAttributes;
  const char* prop;  // "" for nothing
};

// Name and title fall back separately, and an empty attribute on the box counts as an absent one.
// The name decides whether there is a property: a title or value without a name gives nothing.
TEST_F(ApplySignTest, PropertyNameAndTitleFallBackFromTheBoxToTheEntry) {
  const std::vector<PropertyCase> cases = {
      {"box wins", R"(PropName="BoxName" PropTitle="BoxTitle")",
       R"(PropName="EntName" PropTitle="EntTitle" PropValue="V")",
       R"(<Prop Name="BoxName" Title="BoxTitle" Value="V"/>)"},
      {"empty on the box", R"(PropName="" PropTitle="")",
       R"(PropName="EntName" PropTitle="EntTitle" PropValue="V")",
       R"(<Prop Name="EntName" Title="EntTitle" Value="V"/>)"},
      {"absent on the box", "", R"(PropName="EntName" PropTitle="EntTitle" PropValue="V")",
       R"(<Prop Name="EntName" Title="EntTitle" Value="V"/>)"},
      {"title alone falls back", R"(PropName="BoxName")", R"(PropTitle="EntTitle")",
       R"(<Prop Name="BoxName" Title="EntTitle" Value=""/>)"},
      {"box names, entry gives nothing", R"(PropName="BoxName" PropTitle="BoxTitle")", "",
       R"(<Prop Name="BoxName" Title="BoxTitle" Value=""/>)"},
      {"no name anywhere", R"(PropName="" PropTitle="BoxTitle")",
       R"(PropTitle="EntTitle" PropValue="V")", ""},
      {"entry name empty", "", R"(PropName="" PropValue="V")", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drawing_.entities.clear();
    EXPECT_EQ(Apply(OneSign(std::string(kPictureBox) + " " + c.boxAttributes),
                    OneSign(std::string(R"(Key="K" Value="sign.png" )") + c.entryAttributes)),
              c.prop);
    // Drawn whether or not a property results.
    EXPECT_THAT(Added(), SizeIs(1));
  }
}

// drawnAtX also tells which box was taken: Left 40 puts the picture at 100 - 40 = 60, Left 30 at
// 70.
struct KeyCase {
  const char* name;
  const char* signs;
  const char* entry;
  int drawnAtX;  // insertion x of the drawn picture; -1 for none
};

// Keys are compared as whole texts, with letter case and spaces counting, and the first matching
// "Sign" wins. Quotes and commas in a key need no special treatment. An entry with no Key
// attribute does not match a box whose Key is empty.
TEST_F(ApplySignTest, BoxIsFoundByExactKey) {
  const std::vector<KeyCase> cases = {
      {"exact",
       R"(<Signs><Sign Key="Checker" Left="30" Top="23" Right="20" Bottom="5")"
       R"( Type="Picture" Angle="0" FontName="" FontSize=""/></Signs>)",
       R"(Key="Checker")", 70},
      {"letter case differs",
       R"(<Signs><Sign Key="Checker" Left="30" Top="23" Right="20")"
       R"( Bottom="5" Type="Picture" Angle="0" FontName="" FontSize=""/>)"
       R"(</Signs>)",
       R"(Key="checker")", -1},
      {"no trimming",
       R"(<Signs><Sign Key="Checker" Left="30" Top="23" Right="20" Bottom="5")"
       R"( Type="Picture" Angle="0" FontName="" FontSize=""/></Signs>)",
       R"(Key="Checker ")", -1},
      {"apostrophe and comma",
       R"(<Signs><Sign Key="O'Neil, chief" Left="30" Top="23")"
       R"( Right="20" Bottom="5" Type="Picture" Angle="0" FontName="")"
       R"( FontSize=""/></Signs>)",
       R"(Key="O'Neil, chief")", 70},
      {"the first of two",
       R"(<Signs><Sign Key="K" Left="40" Top="23" Right="20" Bottom="5")"
       R"( Type="Picture" Angle="0" FontName="" FontSize=""/>)"
       R"(<Sign Key="K" Left="30" Top="23" Right="20" Bottom="5")"
       R"( Type="Picture" Angle="0" FontName="" FontSize=""/></Signs>)",
       R"(Key="K")", 60},
      {"only \"Sign\" children are boxes",
       R"(<Signs><Box Key="K" Left="40" Top="23" Right="20" Bottom="5" Type="Picture")"
       R"( Angle="0" FontName="" FontSize=""/><Sign Key="K" Left="30" Top="23" Right="20")"
       R"( Bottom="5" Type="Picture" Angle="0" FontName="" FontSize=""/></Signs>)",
       R"(Key="K")", 70},
      {"entry without a key",
       R"(<Signs><Sign Key="" Left="30" Top="23" Right="20" Bottom="5")"
       R"( Type="Picture" Angle="0" FontName="" FontSize=""/></Signs>)",
       "", -1},
      {"no box of that key", R"(<Signs/>)", R"(Key="K")", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drawing_.entities.clear();
    // A key that finds no box still yields the entry's own property.
    EXPECT_EQ(Apply(c.signs,
                    OneSign(std::string(c.entry) + R"( Value="sign.png" PropName="N" PropTitle="T")"
                                                   R"( PropValue="V")")),
              R"(<Prop Name="N" Title="T" Value="V"/>)");
    const auto added = Added();
    ASSERT_EQ(added.size(), c.drawnAtX < 0 ? 0u : 1u);
    if (c.drawnAtX >= 0) {
      EXPECT_EQ(added[0].addedInsertion.x, c.drawnAtX);
    }
  }
}

// Covers a title bar without boxes, an entry that is not an element, and positions past either end
// of the list; none of them is an error.
TEST_F(ApplySignTest, EntriesThatCannotResolveYieldNothingOrTheirOwnProperty) {
  const std::string entry = R"(Key="K" Value="sign.png" PropName="N" PropValue="V")";
  // No "Signs" on the title bar: no box, the property from the entry.
  EXPECT_EQ(Apply("", OneSign(entry)), R"(<Prop Name="N" Title="" Value="V"/>)");
  // A comment counts as an entry but has nothing to resolve.
  EXPECT_EQ(Apply(OneSign(kPictureBox), "<Signs><!-- note --></Signs>"), "");
  // Positions outside the list.
  EXPECT_EQ(Apply(OneSign(kPictureBox), OneSign(entry), kCorner, 1), "");
  // The index is signed, so a negative position can reach ApplySign and has to give nothing too.
  EXPECT_EQ(Apply(OneSign(kPictureBox), OneSign(entry), kCorner, -1), "");
  EXPECT_TRUE(Added().empty());
  EXPECT_FALSE(state_.HasErr);
}

// Left -3e9 puts the left edge at 100 + 3e9, above the 32-bit maximum of 2147483647. The sign is
// dropped without an error, yet the property is still returned.
TEST_F(ApplySignTest, BoxBeyond32BitsIsSkippedUnrecorded) {
  const std::string box = R"(Key="K" Left="-3e9" Top="23" Right="20" Bottom="5" Type="Picture")"
                          R"( Angle="0" FontName="" FontSize="")";
  EXPECT_EQ(Apply(OneSign(box), OneSign(R"(Key="K" Value="sign.png" PropName="N")")),
            R"(<Prop Name="N" Title="" Value=""/>)");
  EXPECT_TRUE(Added().empty());
  EXPECT_FALSE(state_.HasErr);
}

// In contrast to a box out of range, a refusal by the host is kept in state_, with the host's own
// text.
TEST_F(ApplySignTest, DrawingFailureIsRecordedAndThePropertyStillBuilt) {
  host_.Faults().Fail("Block.AddRaster", "File not found: missing.png");
  EXPECT_EQ(Apply(OneSign(kPictureBox), OneSign(R"(Key="K" Value="missing.png" PropName="N")")),
            R"(<Prop Name="N" Title="" Value=""/>)");
  EXPECT_TRUE(state_.HasErr);
  EXPECT_EQ(state_.ErrDescription, "File not found: missing.png");
}

}  // namespace
}  // namespace korvelin::testing
