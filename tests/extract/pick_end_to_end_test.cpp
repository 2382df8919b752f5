// `korvelin run --pick` on pick.dxf (made by make_pick_fixture.py) with pick_config.xml, through
// the embedded host: the window texts, the parts-list blocks and the cell limit as a client sees
// them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_command.h"
#include "xml/document.h"

#include "tests/support/files.h"
#include "tests/support/strict_xml.h"

namespace korvelin {
namespace {

using korvelin::testing::ReadBytes;
using korvelin::testing::SplitLines;

namespace fs = std::filesystem;

class PickEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = fs::temp_directory_path() / ("korvelin-extract-e2e-" + std::to_string(::getpid()));
    fs::create_directories(work_);
    fs::copy_file(KORVELIN_PICK_FIXTURE, work_ / "pick.dxf", fs::copy_options::overwrite_existing);
    const std::string command =
        std::string("'") + KORVELIN_BINARY + "' run '" + (work_ / "pick.dxf").string() +
        "' --config '" + KORVELIN_PICK_CONFIG + "' --pick --events '" +
        (work_ / "events.txt").string() + "' --output '" + (work_ / "result.xml").string() +
        "' 2>'" + (work_ / "errors.txt").string() + "'";
    const int status = std::system(command.c_str());
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result_.LoadXml(ReadBytes(work_ / "result.xml"));
    events_ = SplitLines(ReadBytes(work_ / "events.txt"));
    testing::ExpectStrictXml(ReadBytes(work_ / "result.xml"), "the result");
    testing::ExpectEventArgumentsStrictXml(ReadBytes(work_ / "events.txt"), "the event file");
    errors_ = ReadBytes(work_ / "errors.txt");
  }
  static void TearDownTestSuite() { fs::remove_all(work_); }

  static xml::Node Frame(std::size_t index) { return result_.DocumentElement().ChildAt(index); }

  static inline fs::path work_;
  static inline int exitCode_ = -1;
  static inline xml::Document result_;
  static inline std::vector<std::string> events_;
  static inline std::string errors_;
};

TEST_F(PickEndToEnd, TitleBarWindowsGiveTheirTexts) {
  ASSERT_FALSE(Frame(0).IsNull()) << errors_;
  const xml::Node props = Frame(0).SelectSingleNode("Pick").SelectSingleNode("Props");
  ASSERT_EQ(props.ChildCount(), 2u);
  // The repeated single-line text once; the multi-line text without its font group, then CR LF.
  EXPECT_EQ(props.ChildAt(0).GetAttribute("Value"), "D-7");
  EXPECT_EQ(props.ChildAt(1).GetAttribute("Value"), "Shaft\r\nsteel");
}

TEST_F(PickEndToEnd, PartsListBlocksFollowEachOther) {
  ASSERT_FALSE(Frame(0).IsNull()) << errors_;
  const xml::Node detail = Frame(0).SelectSingleNode("Pick").SelectSingleNode("DetailProp");
  std::vector<std::string> rows;
  for (const auto& item : detail.ChildNodes()) {
    rows.push_back(item.ChildAt(0).GetAttribute("Value").value_or("?") + "|" +
                   item.ChildAt(1).GetAttribute("Value").value_or("?"));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1|Bolt", "2|", "9|Washer"}));
}

TEST_F(PickEndToEnd, EndlessBlockFailsItsFrameAndEndsTheScan) {
  EXPECT_EQ(exitCode_, cli::kExitRecordedFailure) << errors_;
  // F2 yields nothing; the frame loop's refused append is the description the run keeps.
  EXPECT_EQ(result_.DocumentElement().ChildCount(), 1u);
  EXPECT_NE(errors_.find("cannot append nothing"), std::string::npos) << errors_;
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back(), "OnBeginPickDetail\t1");
  std::size_t detailEvents = 0;
  for (const auto& e : events_) detailEvents += e.rfind("OnPickDetail\t", 0) == 0 ? 1 : 0;
  EXPECT_EQ(detailEvents, 2u);  // F1's points 1 and 3; none for F2
}

}  // namespace
}  // namespace korvelin
