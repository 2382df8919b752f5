/*
 * Calls sign::DrawSign with ready-made box corners and checks what reaches the drawing: a raster
 * image when the type is "Picture", otherwise a multi-line text. The box is turned into whole
 * 32-bit numbers first, then the angle picks the insertion point, and only then is the host
 * called, so the kind of failure depends on the stage. A box that does not fit is thrown to the
 * caller, while later failures are recorded in state_. Results are read from the entities in
 * drawing_ and, where order matters, from the host's call log.
 */
#include "sign/draw_sign.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/failure.h"
#include "tests/sign/sign_fixture.h"

namespace korvelin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The box of a sign with Left 30.5, Right 20, Top 23, Bottom 5 around the corner (100, 0): in
// whole units left 70 (69.5 to the even neighbour), bottom 5, width round(10.5) = 10, height 18.
const Point kBoxTopLeft{69.5, 23.0, 0.0};
// The first corner carries left and top, the second right and bottom; swapping them makes the
// sizes negative.
const Point kBoxBottomRight{80.0, 5.0, 0.0};

// Fixture that calls DrawSign directly, with defaults that let a test name just the arguments it
// varies.
class DrawSignTest : public SignTest {
 protected:
  // The sign's value comes last here so that it can have a default; DrawSign itself takes it right
  // after the type.
  void Draw(const std::string& signType, std::int16_t angle, const Point& point1 = kBoxTopLeft,
            const Point& point2 = kBoxBottomRight, const std::string& fontName = "",
            double fontSize = 0.5, const std::string& signValue = "sign.png") {
    sign::DrawSign(state_, signType, signValue, point1, point2, angle, fontName, fontSize);
  }

  // The one entity drawn; fails the test when there is not exactly one.
  TestEntity Only() {
    // An ASSERT cannot be used in a function that returns a value, so after a failed check the
    // blank entity keeps front() from being called on an empty list.
    const auto added = Added();
    EXPECT_THAT(added, SizeIs(1));
    return added.empty() ? TestEntity{} : added.front();
  }
};

// The expected height stands before the width in each row.
struct PictureCase {
  std::int16_t angle;
  Point insertion;
  double imageHeight;
  double imageWidth;
};

// Going round the box from the bottom-left corner (70, 5), the insertion point is (70 + 10, 5) at
// 90 degrees, (80, 5 + 18) at 180 and (70, 23) at 270. Angles are compared as they stand, without
// reducing them to one turn: 360 is not taken as 0, nor -90 as 270.
TEST_F(DrawSignTest, PictureCornerAndSizesFollowTheAngle) {
  const std::vector<PictureCase> cases = {
      {0, {70, 5, 0}, 18, 10},
      // A quarter turn starts at the bottom-right corner and swaps the sizes, so the image's
      // width runs up the box's height.
      {90, {80, 5, 0}, 10, 18},
      {180, {80, 23, 0}, 18, 10},
      {270, {70, 23, 0}, 10, 18},
      // Any other angle inserts at the origin of the space, sizes as computed.
      {45, {0, 0, 0}, 18, 10},
      {-90, {0, 0, 0}, 18, 10},
      {360, {0, 0, 0}, 18, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    drawing_.entities.clear();
    Draw("Picture", c.angle);
    const TestEntity image = Only();
    EXPECT_EQ(image.addedBy, "AddRaster");
    EXPECT_EQ(image.addedFile, "sign.png");
    EXPECT_EQ(image.addedInsertion, c.insertion);
    EXPECT_EQ(image.addedScale, 1.0);
    EXPECT_DOUBLE_EQ(image.addedRotation, c.angle * kDegree);
    EXPECT_EQ(image.imageHeight, c.imageHeight);
    EXPECT_EQ(image.imageWidth, c.imageWidth);
    // A picture gets its rotation as an argument of AddRaster, so no separate turn or update
    // follows.
    EXPECT_THAT(image.rotations, IsEmpty());
    EXPECT_EQ(image.updates, 0);
  }
  EXPECT_FALSE(state_.HasErr);
}

struct TextCase {
  std::int16_t angle;
  Point insertion;
};

// Text hangs from its top-left corner at 0 degrees, so its points differ from a picture's. At 90
// degrees x is 80 - 2.5 = 77.5, at 180 y is 23 - 4.5 = 18.5 and at 270 x is 70 + 2.5 = 72.5; these
// quarters keep their fractions although the box itself is in whole units.
TEST_F(DrawSignTest, TextAttachmentFollowsTheAngleWithUnroundedQuarters) {
  const std::vector<TextCase> cases = {
      {0, {70, 23, 0}},
      // A quarter of the width (10 / 4 = 2.5) in from the right edge.
      {90, {77.5, 5, 0}},
      // A quarter of the height (18 / 4 = 4.5) below the top edge.
      {180, {80, 18.5, 0}},
      {270, {72.5, 23, 0}},
      {45, {0, 0, 0}},
      {-90, {0, 0, 0}},
      {360, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    drawing_.entities.clear();
    Draw("Text", c.angle);
    const TestEntity text = Only();
    EXPECT_EQ(text.addedBy, "AddMText");
    EXPECT_EQ(text.addedInsertion, c.insertion);
    EXPECT_EQ(text.addedWidth, 10);  // never swapped
    EXPECT_EQ(text.height, 9);       // 18 x 0.5
    // Text is added unturned and then rotated once about its own insertion point, even when the
    // angle is 0.
    ASSERT_THAT(text.rotations, SizeIs(1));
    EXPECT_EQ(text.rotations[0].first, c.insertion);
    EXPECT_DOUBLE_EQ(text.rotations[0].second, c.angle * kDegree);
    EXPECT_EQ(text.updates, 1);
  }
  EXPECT_FALSE(state_.HasErr);
}

// Fixes the whole call sequence: the space is looked up again for each sign, an image gets its
// height before its width, and a text gets its height, then its rotation, then the update. The
// host failure test below depends on this order.
TEST_F(DrawSignTest, HostCallsComeInTheirOrder) {
  // A box 40 wide and 10 high at 90 degrees: the image is 40 high and 10 wide before turning.
  Draw("Picture", 90, {60, 30, 0}, {100, 20, 0});
  Draw("Text", 0, {60, 30, 0}, {100, 20, 0}, "Arial", 0.5, "Approved");
  EXPECT_THAT(host_.Log().Calls(),
              ElementsAre("Document.ActiveSpace()", "Document.ModelSpace()",
                          "Block.AddRaster(1,sign.png,(100,20,0),1,1.5707963267948966)",
                          "RasterImage.ImageHeight(40)", "RasterImage.ImageWidth(10)",
                          "Document.ActiveSpace()", "Document.ModelSpace()",
                          "Block.AddMText(1,(60,30,0),40,{\\fArial;Approved})", "MText.Height(5)",
                          "Entity.Rotate((60,30,0),0)", "Entity.Update()"));
}

// The whole type must match apart from letter case. Everything else becomes text, including an
// empty type and one with a leading space.
TEST_F(DrawSignTest, PictureIsChosenByTypeInAnyLetterCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Picture", "AddRaster"}, {"PICTURE", "AddRaster"}, {"picture", "AddRaster"},
      {"pIcTuRe", "AddRaster"}, {"", "AddMText"},         {"Text", "AddMText"},
      {"Pictures", "AddMText"}, {"Pict", "AddMText"},     {" Picture", "AddMText"},
  };
  for (const auto& [signType, addedBy] : cases) {
    SCOPED_TRACE(signType);
    drawing_.entities.clear();
    Draw(signType, 0);
    EXPECT_EQ(Only().addedBy, addedBy);
  }
}

// An empty font name adds no wrapper at all; any other is placed between "\\f" and ";" with the
// text in the same braces.
TEST_F(DrawSignTest, FontNameWrapsTheTextInAFontChange) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Hello"},
      {"Arial", "{\\fArial;Hello}"},
      // Inserted unchanged, whatever it holds.
      {"simsun.shx|b1 ", "{\\fsimsun.shx|b1 ;Hello}"},
  };
  for (const auto& [fontName, text] : cases) {
    SCOPED_TRACE(fontName);
    drawing_.entities.clear();
    Draw("Text", 0, kBoxTopLeft, kBoxBottomRight, fontName, 0.5, "Hello");
    EXPECT_EQ(Only().text, text);
  }
}

// Sizes are taken from the unrounded corners and rounded afterwards: 25.5 - 12.5 = 13 and 30.5 -
// 13.5 = 17. The insertion point uses the rounded edges, 12.5 to 12 and 13.5 to 14.
TEST_F(DrawSignTest, BoxIsRoundedHalvesToEvenFromExactDifferences) {
  // Rounded edges would give width 26 - 12 = 14 and height 30 - 14 = 16.
  Draw("Picture", 0, {12.5, 30.5, 0}, {25.5, 13.5, 0});
  const TestEntity image = Only();
  EXPECT_EQ(image.addedInsertion, (Point{12, 14, 0}));
  EXPECT_EQ(image.imageWidth, 13);
  EXPECT_EQ(image.imageHeight, 17);
}

// The text's width is passed on with its sign, 69.5 - 80 = -10.5 rounded to -10, whereas the image
// sizes and the text height lose theirs.
TEST_F(DrawSignTest, NegativeSizesGiveMagnitudesExceptTheTextWidth) {
  // Left less than Right and Top less than Bottom: width -10, height -18.
  const Point point1{80, 5, 0};
  const Point point2{69.5, 23, 0};
  Draw("Picture", 0, point1, point2);
  Draw("Text", 0, point1, point2);
  const auto added = Added();
  ASSERT_THAT(added, SizeIs(2));
  EXPECT_EQ(added[0].imageWidth, 10);
  EXPECT_EQ(added[0].imageHeight, 18);
  EXPECT_EQ(added[1].addedWidth, -10);
  EXPECT_EQ(added[1].height, 9);
}

// The font size is a share of the box height, not a height: 0, 0.5 and 2 give 0, 9 and 36.
TEST_F(DrawSignTest, TextHeightIsTheBoxHeightTimesTheFontSize) {
  for (const double fontSize : {0.0, 0.5, 2.0}) {
    drawing_.entities.clear();
    Draw("Text", 0, kBoxTopLeft, kBoxBottomRight, "", fontSize);
    EXPECT_EQ(Only().height, 18 * fontSize);
  }
}

TEST_F(DrawSignTest, PaperSpaceReceivesTheSignWhenActive) {
  drawing_.activeSpace = host::kPaperSpace;
  Draw("Picture", 0);
  Draw("Text", 0);
  const auto added = Added();
  ASSERT_THAT(added, SizeIs(2));
  EXPECT_EQ(added[0].space, host::kPaperSpace);
  EXPECT_EQ(added[1].space, host::kPaperSpace);
  // Model space is not even asked for when paper space is active.
  EXPECT_EQ(host_.Log().Count("Document.ModelSpace"), 0u);
}

// Left, bottom, width and height must each fit. In the width case the left edge, -2e9, fits, but
// 2e9 - (-2e9) = 4e9 does not; NaN counts as an overflow as well.
TEST_F(DrawSignTest, BoxBeyond32BitsGoesBackToTheCallerUnrecorded) {
  const double big = 3e9;
  const std::vector<std::pair<Point, Point>> boxes = {
      {{big, 10, 0}, {big + 10, 0, 0}},    // left
      {{0, -big + 10, 0}, {10, -big, 0}},  // bottom
      {{-2e9, 10, 0}, {2e9, 0, 0}},        // width
      {{0, 2e9, 0}, {10, -2e9, 0}},        // height
      {{0, 10, 0}, {std::numeric_limits<double>::quiet_NaN(), 0, 0}},
  };
  for (const auto& [point1, point2] : boxes) {
    for (const char* signType : {"Picture", "Text"}) {
      try {
        Draw(signType, 0, point1, point2);
        ADD_FAILURE() << "no overflow for " << signType;
      } catch (const SystemError& e) {
        EXPECT_EQ(e.kind(), SystemError::Kind::kOverflow);
      }
    }
  }
  // The box is converted before the first host call, so an overflow leaves no trace in the
  // drawing.
  EXPECT_THAT(host_.Log().Calls(), IsEmpty());
  EXPECT_FALSE(state_.HasErr);
}

// The same box is used for every row; type and angle decide whether a sum of edge and size is
// needed.
struct SumCase {
  const char* signType;
  std::int16_t angle;
  bool drawn;
};

TEST_F(DrawSignTest, OverflowingCornerSumIsRecordedAndNothingDrawn) {
  // Edges and sizes fit, but left + width and bottom + height do not.
  const double edge = 2147483600.0;
  // The top, 2147483700, is already above 2147483647, but it is used only for the height of 100,
  // so the box conversion passes. The overflow appears when bottom + height is added up again.
  const Point point1{edge, edge + 100, 0};
  const Point point2{edge + 100, edge, 0};
  const std::vector<SumCase> cases = {
      {"Picture", 0, true},     // no sum needed
      {"Picture", 90, false},   // left + width
      {"Picture", 270, false},  // bottom + height
      {"Text", 0, false},       // bottom + height
      {"Text", 90, false},      // left + width, before the quarter comes off
      {"Text", 45, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.signType) + " " + std::to_string(c.angle));
    drawing_.entities.clear();
    // The error of one case would otherwise still be set in the next one.
    state_.HasErr = false;
    state_.ErrDescription.clear();
    Draw(c.signType, c.angle, point1, point2);
    EXPECT_EQ(Added().size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(state_.HasErr, !c.drawn);
    if (!c.drawn) {
      EXPECT_THAT(state_.ErrDescription, ::testing::StartsWith("Overflow"));
    }
  }
}

// sized means that the height was set, for images and texts alike; the image width is checked
// separately.
struct HostFaultCase {
  const char* call;
  const char* signType;
  bool entityStays;
  // What the entity got before the failure.
  bool sized;
  bool rotated;
};

// Nothing is rolled back: once the entity has been added it stays, with the settings made before
// the refused call. A refused ImageWidth, for example, leaves an image that has its height but no
// width.
TEST_F(DrawSignTest, HostFailureIsRecordedAndKeepsTheEntityAsFarAsSetUp) {
  const std::vector<HostFaultCase> cases = {
      {"Document.ActiveSpace", "Picture", false, false, false},
      {"Block.AddRaster", "Picture", false, false, false},
      {"RasterImage.ImageHeight", "Picture", true, false, false},
      {"RasterImage.ImageWidth", "Picture", true, true, false},
      {"Block.AddMText", "Text", false, false, false},
      {"MText.Height", "Text", true, false, false},
      {"Entity.Rotate", "Text", true, true, false},
      {"Entity.Update", "Text", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    drawing_.entities.clear();
    // Without this the call refused in the previous case would go on failing and hide the one
    // under test.
    host_.Faults().Clear();
    host_.Faults().Fail(c.call, std::string("refused: ") + c.call);
    state_.HasErr = false;
    Draw(c.signType, 0);
    EXPECT_TRUE(state_.HasErr);
    EXPECT_EQ(state_.ErrDescription, std::string("refused: ") + c.call);
    const auto added = Added();
    ASSERT_EQ(added.size(), c.entityStays ? 1u : 0u);
    if (!c.entityStays) continue;
    const TestEntity& entity = added.front();
    EXPECT_EQ(entity.updates, 0);
    if (std::string(c.signType) == "Picture") {
      EXPECT_EQ(entity.imageHeight.has_value(), c.sized);
      // No picture row gets this far: the width is either the refused call itself or comes after
      // it.
      EXPECT_FALSE(entity.imageWidth.has_value());
    } else {
      EXPECT_EQ(entity.height.has_value(), c.sized);
      EXPECT_EQ(entity.rotations.size(), c.rotated ? 1u : 0u);
    }
  }
}

}  // namespace
}  // namespace korvelin::testing
