#include "extract/detail_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/title_bar.h"
#include "tests/extract/extract_fixture.h"

namespace korvelin::testing {
namespace {

using extract::kMaxDetailCells;
using extract::PickDetailBar;
using extract::PickDetailBars;

const Point kCorner{400, 10, 5};
const Point kLocation{0, 50, 0};

// With kCorner and kLocation the block's reference point is (400, 60); with "Height" 7 the row r
// spans y 60 + 7 (r - 1) .. 60 + 7 r.
double RowBottom(int row) { return 60 + 7 * (row - 1); }

class DetailBarTest : public ExtractTest {
 protected:
  // A text in the cell between x1 and x2 of the given row.
  void Cell(const std::string& text, double x1, double x2, int row) {
    drawing_.Add(Text(text, x1 + 1, RowBottom(row) + 1, x2 - 1, RowBottom(row) + 6));
  }
  std::string Read(const std::string& templateXml, const Point& location = kLocation) {
    PickDetailBar(state_, detailProp_, Config(templateXml), location, kCorner);
    return detailProp_.Xml();
  }

  xml::Element detailProp_ = state_.xmlResultDoc->CreateElement("DetailProp");
  xml::Element pick_ = state_.xmlResultDoc->CreateElement("Pick");
};

// Column "No" spans x 220..235 and column "Part" x 150..200 of the block at kLocation.
constexpr const char* kNo =
    "<C Name=\"No\" Title=\"No.\" left=\"180\" Right=\"165\" AllowNull=\"F\"/>";
constexpr const char* kPart =
    "<C Name=\"Part\" Title=\"Part\" left=\"250\" Right=\"200\" AllowNull=\"T\"/>";

std::string Template(const std::string& columns, const char* height = "7") {
  return std::string("<T Height=\"") + height + "\">" + columns + "</T>";
}

TEST_F(DetailBarTest, RowsAreReadBottomUpUntilAMandatoryCellIsEmpty) {
  Cell("1", 220, 235, 1);
  Cell("bolt", 150, 200, 1);
  Cell("2", 220, 235, 2);
  Cell("nut", 150, 200, 3);  // the mandatory cell of row 3 is empty: the block ends before it
  const std::string xml = Read(Template(std::string(kNo) + kPart));
  EXPECT_EQ(xml,
            "<DetailProp>"
            "<Item><Prop Name=\"No\" Title=\"No.\" Value=\"1\"/>"
            "<Prop Name=\"Part\" Title=\"Part\" Value=\"bolt\"/></Item>"
            "<Item><Prop Name=\"No\" Title=\"No.\" Value=\"2\"/>"
            "<Prop Name=\"Part\" Title=\"Part\" Value=\"\"/></Item>"
            "</DetailProp>");
  // One window per cell, at z = 0, moving up by the row height; row 3 stops at its first cell.
  EXPECT_EQ(Windows(), (std::vector<std::string>{"(220,67,0),(235,60,0)", "(150,67,0),(200,60,0)",
                                                 "(220,74,0),(235,67,0)", "(150,74,0),(200,67,0)",
                                                 "(220,81,0),(235,74,0)"}));
  EXPECT_FALSE(state_.HasErr);
}

TEST_F(DetailBarTest, AllowNullDecidesWhichColumnIsMandatory) {
  struct Case {
    const char* attribute;  // the "AllowNull" part of the tested column, "" for none
    std::size_t rows;
  };
  // The tested column (x 140..150) holds text in row 1 only; "No" ends the block after row 2.
  Cell("x", 140, 150, 1);
  Cell("1", 220, 235, 1);
  Cell("2", 220, 235, 2);
  for (const Case& c :
       {Case{" AllowNull=\"F\"", 1}, Case{" AllowNull=\"f\"", 1}, Case{" AllowNull=\"FALSE\"", 2},
        Case{" AllowNull=\"N\"", 2}, Case{" AllowNull=\"\"", 2}, Case{" AllowNull=\" F\"", 2},
        // No "AllowNull": the test cannot be made and the block ends at once.
        Case{"", 0}}) {
    SCOPED_TRACE(c.attribute);
    detailProp_ = state_.xmlResultDoc->CreateElement("DetailProp");
    Read(Template(std::string(kNo) + "<C Name=\"Q\" Title=\"Q\" left=\"260\" Right=\"250\"" +
                  c.attribute + "/>"));
    EXPECT_EQ(detailProp_.ChildCount(), c.rows);
  }
}

TEST_F(DetailBarTest, UnreadableEdgesKeepTheirLastValue) {
  // "A" has no "left": its first left edge is 0. "B" has no readable "Right": it keeps A's.
  Read(
      Template("<C Name=\"A\" Title=\"A\" Right=\"165\" AllowNull=\"N\"/>"
               "<C Name=\"B\" Title=\"B\" left=\"250\" Right=\"x\" AllowNull=\"N\"/>"
               "<C Name=\"C\" Title=\"C\" left=\"180\" Right=\"165\" AllowNull=\"F\"/>"));
  EXPECT_EQ(Windows(), (std::vector<std::string>{"(0,67,0),(235,60,0)", "(150,67,0),(235,60,0)",
                                                 "(220,67,0),(235,60,0)"}));
  // In row 2, "A" takes the left edge that "C" left behind in row 1.
  Cell("1", 220, 235, 1);
  detailProp_ = state_.xmlResultDoc->CreateElement("DetailProp");
  host_.Log().Clear();
  Read(
      Template("<C Name=\"A\" Title=\"A\" Right=\"165\" AllowNull=\"N\"/>"
               "<C Name=\"C\" Title=\"C\" left=\"180\" Right=\"165\" AllowNull=\"F\"/>"));
  EXPECT_EQ(Windows(),
            (std::vector<std::string>{"(0,67,0),(235,60,0)", "(220,67,0),(235,60,0)",
                                      "(220,74,0),(235,67,0)", "(220,74,0),(235,67,0)"}));
}

TEST_F(DetailBarTest, MissingHeightGivesZeroHeightRows) {
  Cell("1", 220, 235, 1);  // not inside a window of no height
  EXPECT_EQ(Read(std::string("<T>") + kNo + "</T>"), "<DetailProp/>");
  EXPECT_EQ(Windows(), std::vector<std::string>{"(220,60,0),(235,60,0)"});
}

TEST_F(DetailBarTest, FailingCellStepsAreSkipped) {
  Cell("1", 220, 235, 1);
  Cell("x", 150, 200, 1);
  // Without "Name" the cell is not read; without "Title" it lacks only that.
  EXPECT_EQ(Read(Template(std::string(kNo) +
                          "<C Title=\"T\" left=\"250\" Right=\"200\" AllowNull=\"N\"/>"
                          "<C Name=\"N\" left=\"250\" Right=\"200\" AllowNull=\"N\"/>")),
            "<DetailProp><Item><Prop Name=\"No\" Title=\"No.\" Value=\"1\"/><Prop Title=\"T\"/>"
            "<Prop Name=\"N\" Value=\"x\"/></Item></DetailProp>");
  EXPECT_EQ(Windows().size(), 3u);  // 2 cells of row 1, the first of row 2
  EXPECT_FALSE(state_.HasErr);
}

TEST_F(DetailBarTest, FailedReadingOfAMandatoryCellKeepsItsRow) {
  Cell("1", 220, 235, 1);
  Cell("2", 220, 235, 2);
  host_.Faults().Fail("SelectionSet.Select", "window refused", 1, 1);  // row 2
  EXPECT_EQ(Read(Template(kNo)),
            "<DetailProp><Item><Prop Name=\"No\" Title=\"No.\" Value=\"1\"/></Item>"
            "<Item><Prop Name=\"No\" Title=\"No.\"/></Item></DetailProp>");
  EXPECT_EQ(Windows().size(), 3u);
  EXPECT_FALSE(state_.HasErr);  // not recorded
}

TEST_F(DetailBarTest, MissingSelectionSetIsStillRecorded) {
  Cell("1", 220, 235, 1);
  host_.Faults().Fail("SelectionSets.Add", "no more sets", 0, 1);
  Read(Template(kNo));
  EXPECT_EQ(state_.ErrDescription, "no more sets");
  EXPECT_EQ(detailProp_.ChildCount(), 1u);  // row 1 without "Value", then the set exists
}

TEST_F(DetailBarTest, UnreadableTemplateEndsTheBlockAtOnce) {
  Cell("1", 220, 235, 1);
  // A comment column ends every row at the comment, before anything is appended.
  EXPECT_EQ(Read(Template(std::string(kNo) + "<!-- spare -->")), "<DetailProp/>");
  EXPECT_EQ(Windows().size(), 1u);
  PickDetailBar(state_, detailProp_, xml::Element(), kLocation, kCorner);
  EXPECT_EQ(detailProp_.ChildCount(), 0u);
  EXPECT_FALSE(state_.HasErr);
}

TEST_F(DetailBarTest, EndlessBlockStopsAtTheCellLimit) {
  // Read through the zero-height rows of a template without "Height", this text fills every row.
  drawing_.Add(Text("x", 221, 60, 234, 60));
  struct Case {
    const char* label;
    std::string templateXml;
    const char* failingCall;
  };
  for (const Case& c :
       {Case{"NoMandatoryColumn", Template(kPart), nullptr},
        Case{"NoColumns", Template(""), nullptr},
        Case{"MandatoryCellNeverEmpty", std::string("<T>") + kNo + "</T>", nullptr},
        Case{"MandatoryCellReadingAlwaysFails", Template(kNo), "SelectionSet.Select"}}) {
    SCOPED_TRACE(c.label);
    host_.Faults().Clear();
    if (c.failingCall) host_.Faults().Fail(c.failingCall, "refused");
    detailProp_ = state_.xmlResultDoc->CreateElement("DetailProp");
    std::string what;
    EXPECT_EQ(SystemErrorKindOf([&] { Read(c.templateXml); }, &what),
              SystemError::Kind::kLimitReached);
    EXPECT_NE(what.find("after 20000 rows of 1 cells, the most one block may hold being 20000 "
                        "cells"),
              std::string::npos)
        << what;
    // The rows read before the limit stay.
    EXPECT_EQ(detailProp_.ChildCount(), static_cast<std::size_t>(kMaxDetailCells));
  }
}

// The limit counts cells: a template of many columns stops after as many fewer rows.
TEST_F(DetailBarTest, ManyColumnsReachTheCellLimitInFewRows) {
  std::string columns;
  for (int k = 0; k < 1000; ++k) columns += kPart;
  std::string what;
  EXPECT_EQ(SystemErrorKindOf([&] { Read(Template(columns)); }, &what),
            SystemError::Kind::kLimitReached);
  EXPECT_NE(what.find("after 20 rows of 1000 cells"), std::string::npos) << what;
  EXPECT_EQ(detailProp_.ChildCount(), 20u);
}

TEST_F(DetailBarTest, BlockOfExactlyTheCellLimitEndsNormally) {
  // Four columns, the mandatory one first: 5,000 rows are 20,000 cells.
  constexpr int kRows = kMaxDetailCells / 4;
  for (int row = 1; row <= kRows; ++row) Cell("x", 220, 235, row);
  Read(Template(std::string(kNo) + kPart + kPart + kPart));
  EXPECT_EQ(detailProp_.ChildCount(), static_cast<std::size_t>(kRows));
}

// The detail-bar step of the frame scan.

xml::Element FrameWithLocations(const char* locations) {
  xml::Document doc;
  doc.LoadXml(std::string("<Frame Name=\"A3\" DetailBarLocation=\"") + locations + "\"/>");
  return doc.DocumentElement();
}

TEST_F(DetailBarTest, StepReadsEveryBlockInTurn) {
  Cell("1", 220, 235, 1);
  // The second block, 100 further up, has one row.
  drawing_.Add(Text("9", 221, 161, 234, 166));
  PickDetailBars(state_, FrameWithLocations("0,50,0,150"), Config(Template(kNo)), kCorner, pick_);
  const std::string rows =
      "<DetailProp><Item><Prop Name=\"No\" Title=\"No.\" Value=\"1\"/></Item>"
      "<Item><Prop Name=\"No\" Title=\"No.\" Value=\"9\"/></Item></DetailProp>";
  EXPECT_EQ(pick_.Xml(), "<Pick>" + rows + "</Pick>");
  EXPECT_EQ(sink_->events,
            (std::vector<std::string>{"OnBeginPickDetail 2", "OnPickDetail 2 1", "OnPickDetail 2 3",
                                      "OnEndPickDetail " + rows}));
}

TEST_F(DetailBarTest, StepWithoutBlocksStillAppendsDetailProp) {
  PickDetailBars(state_, FrameWithLocations(""), Config(Template(kNo)), kCorner, pick_);
  EXPECT_EQ(pick_.Xml(), "<Pick><DetailProp/></Pick>");
  EXPECT_EQ(sink_->events,
            (std::vector<std::string>{"OnBeginPickDetail 0", "OnEndPickDetail <DetailProp/>"}));
  EXPECT_TRUE(Windows().empty());
}

struct LocationFailure {
  const char* label;
  const char* locations;
  SystemError::Kind kind;
  std::vector<std::string> events;
};

class DetailBarLocationFailures : public DetailBarTest,
                                  public ::testing::WithParamInterface<LocationFailure> {};

TEST_P(DetailBarLocationFailures, FailAtTheirBlockAfterTheEarlierOnes) {
  const auto& c = GetParam();
  EXPECT_EQ(SystemErrorKindOf([&] {
              PickDetailBars(state_, FrameWithLocations(c.locations), Config(Template(kNo)),
                             kCorner, pick_);
            }),
            c.kind);
  EXPECT_EQ(sink_->events, c.events);
  EXPECT_EQ(pick_.ChildCount(), 0u);
}

using K = SystemError::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailBarLocationFailures,
    ::testing::Values(
        LocationFailure{"OddCount",
                        "0,50,10",
                        K::kSubscriptOutOfRange,
                        {"OnBeginPickDetail 2", "OnPickDetail 2 1"}},
        LocationFailure{"SingleValue", "10", K::kSubscriptOutOfRange, {"OnBeginPickDetail 0"}},
        LocationFailure{"TrailingComma",
                        "0,50,",
                        K::kTypeMismatch,
                        {"OnBeginPickDetail 2", "OnPickDetail 2 1"}},
        LocationFailure{"OddCountEndingInText",
                        "0,50,x",
                        K::kTypeMismatch,
                        {"OnBeginPickDetail 2", "OnPickDetail 2 1"}},
        LocationFailure{"NotANumber",
                        "0,50,a,b,0,60",
                        K::kTypeMismatch,
                        {"OnBeginPickDetail 3", "OnPickDetail 3 1"}},
        LocationFailure{"EmptyValue", "0,,0,60", K::kTypeMismatch, {"OnBeginPickDetail 2"}},
        // Five values give 2.5 blocks, rounded to the even 2.
        LocationFailure{"FiveValues",
                        "0,50,0,60,7",
                        K::kSubscriptOutOfRange,
                        {"OnBeginPickDetail 2", "OnPickDetail 2 1", "OnPickDetail 2 3"}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(DetailBarTest, StepFailsBeforeAnyEventWithoutLocations) {
  xml::Document doc;
  doc.LoadXml("<Frame Name=\"A3\"/>");
  EXPECT_THROW(PickDetailBars(state_, doc.DocumentElement(), Config(Template(kNo)), kCorner, pick_),
               SystemError);
  EXPECT_TRUE(sink_->events.empty());
}

TEST_F(DetailBarTest, CellLimitFailsTheStep) {
  EXPECT_EQ(SystemErrorKindOf([&] {
              PickDetailBars(state_, FrameWithLocations("0,50,0,100"), Config(Template(kPart)),
                             kCorner, pick_);
            }),
            SystemError::Kind::kLimitReached);
  EXPECT_EQ(sink_->events, std::vector<std::string>{"OnBeginPickDetail 2"});
  EXPECT_EQ(pick_.ChildCount(), 0u);
}

TEST_F(DetailBarTest, PickPassesMakeOneWindowQueryPerCell) {
  std::string props = "<TitleBar><Props>";
  for (int i = 0; i < 3; ++i) {
    props += "<P Name=\"N\" Title=\"T\" Left=\"60\" Right=\"20\" Top=\"30\" Bottom=\"5\"/>";
  }
  props += "</Props></TitleBar>";
  for (int row = 1; row <= 2; ++row) Cell("1", 220, 235, row);
  extract::PickTitleBar(state_, Config(props), kCorner, pick_);
  PickDetailBars(state_, FrameWithLocations("0,50"),
                 Config(Template(std::string(kNo) + kPart + kPart)), kCorner, pick_);
  // 3 properties, 2 rows of 3 cells, and the first cell of row 3 that ends the block.
  EXPECT_EQ(host_.Log().Count("SelectionSet.Select("), 3u + 2u * 3u + 1u);
  EXPECT_EQ(host_.Log().Count("messages"), 2u * (3u + 2u * 3u + 1u));
}

}  // namespace
}  // namespace korvelin::testing
