// The windows read ahead of a frame's pick are the windows the pick reads, in its order, across
// the ways a title bar and a detail-bar block end.
#include "extract/frame_windows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "extract/detail_bar.h"
#include "extract/title_bar.h"
#include "extract/window_text.h"
#include "tests/extract/extract_fixture.h"

namespace korvelin::testing {
namespace {

const Point kCorner{400, 10, 5};

// Title-bar properties measured from kCorner; "A-100" lies in the window of kNumber.
constexpr const char* kNumber =
    "<P Name=\"No\" Title=\"Drawing no\" Left=\"60\" Right=\"20\" Top=\"30\" Bottom=\"5\"/>";
constexpr const char* kUntitled =
    "<P Name=\"Rev\" Left=\"100\" Right=\"60\" Top=\"30\" Bottom=\"5\"/>";
constexpr const char* kUnmeasurable =
    "<P Name=\"Date\" Title=\"Date\" Left=\"wide\" Right=\"60\" Top=\"30\" Bottom=\"5\"/>";
// Detail-bar columns of a block at (0, 50) from kCorner, rows 7 high: "No" spans x 220..235 and
// is mandatory, "Part" x 150..200 is not, "Note" x 100..140 has no "AllowNull".
constexpr const char* kNo =
    "<C Name=\"No\" Title=\"No.\" left=\"180\" Right=\"165\" AllowNull=\"F\"/>";
constexpr const char* kPart =
    "<C Name=\"Part\" Title=\"Part\" left=\"250\" Right=\"200\" AllowNull=\"T\"/>";
constexpr const char* kNote = "<C Name=\"Note\" left=\"300\" Right=\"260\"/>";

struct Case {
  const char* what;
  std::string props;
  std::string columns;
  std::string locations = "0,50";
  const char* failingCall = nullptr;  // fails every time it is made
  std::string height = "7";           // the rows' height; none when empty
};

class FrameWindowsTest : public ExtractTest {
 protected:
  FrameWindowsTest() {
    drawing_.Add(Text("A-100", 345, 20, 375, 35));
    for (int row = 1; row <= 3; ++row) {
      drawing_.Add(Text(std::to_string(row), 221, 61 + 7 * (row - 1), 234, 66 + 7 * (row - 1)));
    }
    drawing_.Add(Text("bolt", 151, 61, 199, 66));
  }

  // The windows of the frame's pick: its title bar, then its detail bars, as the frame scan
  // runs them, a failure of either ending the frame.
  std::vector<std::string> PickedWindows(const Case& c) {
    Prepare(c);
    xml::Element pick = state_.xmlResultDoc->CreateElement("Pick");
    try {
      extract::PickTitleBar(state_, titleBar_, kCorner, pick);
      extract::PickDetailBars(state_, frame_, template_, kCorner, pick);
    } catch (const Failure&) {
    }
    return Windows();
  }

  // The windows read ahead for the same frame, read through the same host.
  std::vector<std::string> ReadAheadWindows(const Case& c) {
    Prepare(c);
    extract::ReadFrameWindows(frame_, titleBar_, template_, kCorner,
                              [&](const Point& a, const Point& b) -> std::optional<std::string> {
                                try {
                                  return extract::GetTextInWindow(state_, a, b);
                                } catch (const Failure&) {
                                  return std::nullopt;
                                }
                              });
    return Windows();
  }

 private:
  void Prepare(const Case& c) {
    host_.Faults().Clear();
    if (c.failingCall) host_.Faults().Fail(c.failingCall, "refused");
    host_.Log().Clear();
    titleBar_ = Config("<TB><Props>" + c.props + "</Props></TB>");
    frame_ = Config("<Frame Name=\"A3\" DetailBarLocation=\"" + c.locations + "\"/>");
    const std::string height = c.height.empty() ? "" : " Height=\"" + c.height + "\"";
    template_ = Config("<T" + height + ">" + c.columns + "</T>");
  }

  xml::Element titleBar_, frame_, template_;
};

TEST_F(FrameWindowsTest, WindowsReadAheadAreThoseThePickReads) {
  const std::string noAndPart = std::string(kNo) + kPart;
  const std::vector<Case> cases = {
      {"rows until the mandatory cell is empty, in two blocks", kNumber, noAndPart, "0,50,0,71"},
      {"a property without a title is not read", std::string(kUntitled) + kNumber, noAndPart},
      {"an unmeasurable property ends the frame", std::string(kNumber) + kUnmeasurable + kNumber,
       noAndPart},
      {"a column without AllowNull ends the block after its cell", kNumber,
       std::string(kNo) + kNote + kPart},
      {"a comment column ends the block at once", kNumber, "<!-- no -->" + noAndPart},
      {"a location without its y", kNumber, noAndPart, "0,50,0"},
      {"a location that is no number", kNumber, noAndPart, "0,50,x,1"},
      {"no locations", kNumber, noAndPart, ""},
      {"no properties and no columns", "", "", "0,50"},
      {"every reading fails", std::string(kNumber) + kNumber, noAndPart, "0,50",
       "SelectionSet.Select"},
      {"every text fails", kNumber, noAndPart, "0,50", "Entity.TextString"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> picked = PickedWindows(c);
    EXPECT_EQ(ReadAheadWindows(c), picked) << c.what;
  }
}

// A block whose rows never end is read to the cell limit, and the frame ends there.
TEST_F(FrameWindowsTest, EndlessBlockStopsAtTheCellLimit) {
  // Rows without height: this text lies in every row's mandatory cell.
  drawing_.Add(Text("x", 221, 60, 234, 60));
  const Case endless{"endless", kNumber, std::string(kNo) + kPart, "0,50,0,71", nullptr, ""};
  const std::vector<std::string> picked = PickedWindows(endless);
  ASSERT_GT(picked.size(), 1000u);
  EXPECT_EQ(ReadAheadWindows(endless), picked);
}

}  // namespace
}  // namespace korvelin::testing
