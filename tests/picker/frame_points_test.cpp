// The frame points: corner point with the additions the title bar switches on, split corners
// without them.
#include "picker/frame_points.h"

#include <gtest/gtest.h>

#include <string>

#include "core/failure.h"

namespace korvelin::picker {
namespace {

// Checks ComputeFramePoints, which turns an insertion point, a frame's Width and Height and a
// title bar's switches into a corner point and two split corners. Both tests walk a table: each
// row's XML text is parsed here into a document and the call gets its root element. The first test
// compares all three points with fixed coordinates, the second expects a SystemError whose text
// names the offending attribute or the title bar. Text that does not parse fails the test with the
// text itself as the message.
xml::Document Element(const std::string& text) {
  xml::Document doc;
  EXPECT_TRUE(doc.LoadXml(text).ok) << text;
  return doc;
}

TEST(FramePointsTest, AdditionsAppliedOnlyWhereTheTitleBarSwitchesThemOn) {
  struct Case {
    const char* what;
    const char* titleBarAttributes;
    const char* frameAdditions;
    Point corner;
  };
  // Without additions the corner is the insertion point {100, 50, 2} moved right by the Width of
  // 420: {520, 50, 2}. In "all three" it becomes 520 - 10, 50 + 2.5 and 2 + 10. A switch holding
  // only spaces counts as off.
  const Case cases[] = {
      {"no switches", "", R"(X_Addition="7" Y_Addition="7" Z_Addition="7")", {520, 50, 2}},
      {"blank switches",
       R"(X_Addition="   " Y_Addition="" Z_Addition=" ")",
       R"(X_Addition="7" Y_Addition="7" Z_Addition="7")",
       {520, 50, 2}},
      {"Y of 5", R"(Y_Addition="on")", R"(Y_Addition="5")", {520, 55, 2}},
      {"all three",
       R"(X_Addition="1" Y_Addition="x" Z_Addition=" y ")",
       R"(X_Addition="-10" Y_Addition=" 2.5 " Z_Addition="1e1")",
       {510, 52.5, 12}},
      // The title bar's value is only tested, never added.
      {"switch value not added", R"(X_Addition="100")", R"(X_Addition="0")", {520, 50, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto frame =
        Element(std::string(R"(<Frame Width="420" Height="297" )") + c.frameAdditions + "/>");
    const auto titleBar = Element(std::string("<TitleBar ") + c.titleBarAttributes + "/>");
    const FramePoints points =
        ComputeFramePoints({100, 50, 2}, frame.DocumentElement(), titleBar.DocumentElement());
    EXPECT_EQ(points.cornerPoint, c.corner);
    // Additions never reach the split corners, so these are the same for every row; the top left
    // has Y = 50 + 297 = 347.
    EXPECT_EQ(points.bottomRightPoint, (Point{520, 50, 2}));
    EXPECT_EQ(points.topLeftPoint, (Point{100, 347, 2}));
  }
}

TEST(FramePointsTest, Failures) {
  struct Case {
    const char* what;
    const char* frame;
    const char* titleBar;  // nullptr: the frame names a title bar that does not exist
    const char* description;
  };
  const Case cases[] = {
      {"no Width", R"(<Frame Height="1"/>)", "<TitleBar/>", "\"Width\""},
      {"Height not a number", R"(<Frame Width="1" Height="tall"/>)", "<TitleBar/>", "\"Height\""},
      {"switched on, frame lacks it", R"(<Frame Width="1" Height="1"/>)",
       R"(<TitleBar X_Addition="1"/>)", "\"X_Addition\""},
      {"switched on, not a number", R"(<Frame Width="1" Height="1" Z_Addition="up"/>)",
       R"(<TitleBar Z_Addition="1"/>)", "\"Z_Addition\""},
      {"no title bar", R"(<Frame Width="1" Height="1"/>)", nullptr, "title bar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto frame = Element(c.frame);
    // A null titleBar still needs text that parses, so a placeholder is loaded and an empty
    // element is passed in its place.
    const auto titleBar = Element(c.titleBar ? c.titleBar : "<Unused/>");
    const xml::Element titleBarEle = c.titleBar ? titleBar.DocumentElement() : xml::Element();
    try {
      ComputeFramePoints({0, 0, 0}, frame.DocumentElement(), titleBarEle);
      ADD_FAILURE() << "no failure";
    } catch (const SystemError& e) {
      // The expected names include their quotation marks, so a message that merely contains the
      // word Width does not match.
      EXPECT_NE(std::string(e.what()).find(c.description), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace korvelin::picker
