// `korvelin check` end to end on the bundled example: the report and pictures of both frames,
// the drawing left as it was, and the findings on configurations with one fault each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace korvelin::cli {
namespace {

using korvelin::testing::ReadBytes;
using korvelin::testing::WriteBytes;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = korvelin::testing::MakeTempFolder("korvelin-check");
    for (const char* name : {"example.dxf", "PickConfig.xml"}) {
      std::filesystem::copy_file(std::filesystem::path(KORVELIN_EXAMPLES) / name, folder_ / name);
    }
    // The original text is kept in memory, and every variant is made from it, so faults from
    // earlier cases never add up.
    config_ = ReadBytes(folder_ / "PickConfig.xml");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Both output streams are kept because the report goes to standard output and usage errors go to
  // standard error. Each call replaces the texts of the one before.
  int Run(const std::string& arguments) {
    const auto run = korvelin::testing::RunInFolder(folder_, KORVELIN_BINARY, arguments);
    stdout_ = run.out;
    stderr_ = run.err;
    return run.exitStatus;
  }

  // The example's configuration with `from` replaced by `to` (which must occur), as variant.xml.
  void WriteVariant(const std::string& from, const std::string& to) {
    std::string text = config_;
    // Only the first occurrence is replaced. To reach one certain element, `from` has to contain
    // enough of its surroundings to match there first.
    const auto at = text.find(from);
    // If the example's configuration is edited and the text no longer occurs, this check names it.
    // Fatal assertions work only in functions that return void, so the helper has to stay one.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteBytes(folder_ / "variant.xml", text);
  }

  std::filesystem::path folder_;
  std::string config_;
  std::string stdout_;
  std::string stderr_;
};

TEST_F(CheckTest, ReportsBothFramesOfTheExampleWithPicturesAndLeavesTheDrawingAlone) {
  // Contents and modification time are both noted, as rewriting the drawing with identical bytes
  // would otherwise go unseen.
  const std::string before = ReadBytes(folder_ / "example.dxf");
  const auto modified = std::filesystem::last_write_time(folder_ / "example.dxf");
  ASSERT_EQ(Run("check example.dxf --config PickConfig.xml --output pictures"), 0) << stderr_;
  EXPECT_THAT(stdout_,
              AllOf(HasSubstr("Frame 1: A3_ASSEMBLY"), HasSubstr("Frame 2: A4_PART"),
                    HasSubstr("DrawingNo = \"KV-1001-A\""), HasSubstr("DrawingNo = \"KV-1002-B\""),
                    HasSubstr("block 1 row 3 PartName = \"Hex screw M8x25\""),
                    HasSubstr("sign box Designer"), HasSubstr("No findings.")));
  EXPECT_EQ(ReadBytes(folder_ / "example.dxf"), before);
  EXPECT_EQ(std::filesystem::last_write_time(folder_ / "example.dxf"), modified);

  // Picture names are made of the drawing's name, the frame's number and the frame's name, as in
  // example-1-A3_ASSEMBLY, with one SVG and one PNG per frame.
  for (const char* base : {"example-1-A3_ASSEMBLY", "example-2-A4_PART"}) {
    const std::string svg = ReadBytes(folder_ / "pictures" / (std::string(base) + ".svg"));
    EXPECT_THAT(svg, StartsWith("<?xml")) << base;
    const std::string png = ReadBytes(folder_ / "pictures" / (std::string(base) + ".png"));
    // A PNG file starts with the byte 0x89 followed by the letters PNG. The hexadecimal escape
    // ends after 89 because P is not a hexadecimal digit.
    EXPECT_THAT(png, StartsWith("\x89PNG")) << base;
  }
  const std::string a3 = ReadBytes(folder_ / "pictures" / "example-1-A3_ASSEMBLY.svg");
  // The picture labels what was read as well as where: properties and table cells with their
  // values, sign boxes with their names.
  EXPECT_THAT(a3, AllOf(HasSubstr("DrawingNo = KV-1001-A"), HasSubstr("Pos 3 = 3"),
                        HasSubstr("sign Checker")));
}

TEST_F(CheckTest, WindowCuttingThroughATextNamesThePropertyAndTheText) {
  // DrawingNo's window, 40 wide instead of 60, ends inside "KV-1001-A".
  WriteVariant("Name=\"DrawingNo\" Title=\"Drawing number\" Left=\"60\" Top=\"16\"",
               "Name=\"DrawingNo\" Title=\"Drawing number\" Left=\"40\" Top=\"16\"");
  // A finding alone makes the exit status 1, even though the check itself ran to its end.
  ASSERT_EQ(Run("check example.dxf --config variant.xml"), 1) << stderr_;
  EXPECT_THAT(stdout_, HasSubstr("Prop \"DrawingNo\" (Left/Top/Right/Bottom): the window of "
                                 "\"DrawingNo\" cuts through the text \"KV-1001-A\""));
  // A text that the window cuts through is not taken in part: the property stays empty, so the
  // finding explains why the value is missing.
  EXPECT_THAT(stdout_, HasSubstr("DrawingNo = \"\""));
}

TEST_F(CheckTest, EachConfigurationFaultIsAFindingOnItsElementAndAttribute) {
  // Each case swaps one piece of the configuration and names the finding it must cause. An empty
  // attribute means that the finding concerns the element as a whole, and an empty element that it
  // belongs to no element of the configuration.
  struct Case {
    const char* from;
    const char* to;
    const char* kind;
    const char* element;
    const char* attribute;
  };
  // In these windows Left is normally the larger number, as in Left 30 and Right 2, so a Left of 2
  // with a Right of 30 counts as swapped. The first row shows that the column's attribute is
  // expected as "left" and the capitalised form is reported. "29,7" is no number because of its
  // comma, and even an XML comment inside Props is read as an entry.
  const std::vector<Case> cases = {
      {"left=\"180\" Right=\"170\"", "Left=\"180\" Right=\"170\"", "misspelt-attribute",
       "DetialBarTemplate \"PARTS_LIST\" / Column \"Pos\"", "Left"},
      {"Width=\"297\"", "Width=\"29,7\"", "not-a-number", "Frame \"A4_PART\"", "Width"},
      {"Left=\"30\" Top=\"30\" Right=\"2\"", "Left=\"2\" Top=\"30\" Right=\"30\"", "swapped-edges",
       "TitleBar \"TB_LARGE\" / Prop \"Sheet\"", "Left/Right"},
      {"Left=\"30\" Top=\"30\" Right=\"2\" Bottom=\"18\"",
       "Left=\"40\" Top=\"30\" Right=\"2\" Bottom=\"18\"", "overlap",
       "TitleBar \"TB_LARGE\" / Prop \"Sheet\"", ""},
      {"AllowNull=\"F\"", "AllowNull=\"T\"", "no-mandatory-column",
       "DetialBarTemplate \"PARTS_LIST\"", "AllowNull"},
      {"TitleBar=\"TB_SMALL\"", "TitleBar=\"TB_LARGE\"", "unused-name", "TitleBar \"TB_SMALL\"",
       "Name"},
      {"<Frame Name=\"A4_PART\"", "<Frame Name=\"A4_SHEET\"", "unknown-frame", "", ""},
      {"<Props>\n        <Prop Name=\"DrawingNo\"",
       "<Props>\n        <!-- numbers -->\n        <Prop Name=\"DrawingNo\"", "read-as-entry",
       "TitleBar \"TB_LARGE\"", ""},
      {"Left=\"60\" Top=\"16\" Right=\"2\"", "Left=\"60\" Top=\"16\" Right=\"-20\"",
       "outside-frame", "TitleBar \"TB_LARGE\" / Prop \"DrawingNo\"", "Left/Top/Right/Bottom"},
  };
  for (const Case& c : cases) {
    WriteVariant(c.from, c.to);
    EXPECT_EQ(Run("check example.dxf --config variant.xml --json"), 1) << c.kind << stderr_;
    // With exceptions turned off, a parse error gives a discarded value instead of throwing, so
    // the next line can print the output that was not JSON.
    const auto report = nlohmann::json::parse(stdout_, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << stdout_;
    bool found = false;
    // The expected finding only has to be among those reported. One changed value may lead to
    // further findings, and these do not fail the case.
    for (const auto& finding : report["findings"]) {
      if (finding["kind"] == c.kind && finding["element"] == c.element &&
          finding["attribute"] == c.attribute) {
        found = true;
      }
    }
    EXPECT_TRUE(found) << c.kind << " on " << c.element << " (" << c.attribute << ")\n"
                       << report["findings"].dump(1);
  }
}

// Status 2 stands for a wrong call and is explained on standard error. A drawing that cannot be
// opened is a finding instead: status 1, named in the report on standard output.
TEST_F(CheckTest, ExitStatusTellsFindingsFromUsage) {
  EXPECT_EQ(Run("check"), 2);
  EXPECT_THAT(stderr_, HasSubstr("no drawing"));
  EXPECT_EQ(Run("check example.dxf --colour"), 2);
  EXPECT_EQ(Run("check absent.dxf --config PickConfig.xml"), 1);
  EXPECT_THAT(stdout_, HasSubstr("absent.dxf"));
  // A regular file takes the place of the parent folder, so file/sub cannot be created and the
  // output option is refused with status 2.
  WriteBytes(folder_ / "file", "");
  EXPECT_EQ(Run("check example.dxf --config PickConfig.xml --output file/sub"), 2);
  EXPECT_THAT(stderr_, HasSubstr("file/sub"));
}

}  // namespace
}  // namespace korvelin::cli
