// `korvelin run --pick --sign` on sign.dxf (made by make_sign_fixture.py) with sign_config.xml,
// sign_list.xml and a sign string that repeats a key of the list, through the embedded host. The
// saved drawing is reopened by ezdxf (read_signs.py) to see the signs as another reader does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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
using ::testing::ElementsAre;
using ::testing::HasSubstr;

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

class SignEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = fs::temp_directory_path() / ("korvelin-sign-e2e-" + std::to_string(::getpid()));
    fs::create_directories(work_);
    for (const char* name : {"sign.dxf", "designer.png", "reviewer.png"}) {
      fs::copy_file(fs::path(KORVELIN_SIGN_FIXTURES) / name, work_ / name,
                    fs::copy_options::overwrite_existing);
    }
    const std::string drawing = (work_ / "sign.dxf").string();
    const std::string run = std::string("'") + KORVELIN_BINARY + "' run '" + drawing +
                            "' --config '" + KORVELIN_SIGN_CONFIG + "' --pick --sign --signs '" +
                            KORVELIN_SIGN_LIST + "' --sign-string 'Checker,Added,,,' --output '" +
                            (work_ / "result.xml").string() + "' 2>'" +
                            (work_ / "errors.txt").string() + "'";
    exitCode_ = ExitCode(std::system(run.c_str()));
    result_.LoadXml(ReadBytes(work_ / "result.xml"));
    testing::ExpectStrictXml(ReadBytes(work_ / "result.xml"), "the result");
    errors_ = ReadBytes(work_ / "errors.txt");

    const std::string read = std::string("/usr/bin/python3 '") + KORVELIN_READ_SIGNS + "' '" +
                             drawing + "' >'" + (work_ / "saved.txt").string() + "' 2>&1";
    readExitCode_ = ExitCode(std::system(read.c_str()));
    saved_ = SplitLines(ReadBytes(work_ / "saved.txt"));
  }
  static void TearDownTestSuite() { fs::remove_all(work_); }

  static std::vector<std::string> Properties(std::size_t frame) {
    std::vector<std::string> out;
    const xml::Node props =
        result_.DocumentElement().ChildAt(frame).SelectSingleNode("Pick").SelectSingleNode("Props");
    if (props.IsNull()) return out;
    for (const auto& prop : props.ChildNodes()) {
      out.push_back(prop.GetAttribute("Name").value_or("?") + "|" +
                    prop.GetAttribute("Title").value_or("?") + "|" +
                    prop.GetAttribute("Value").value_or("?"));
    }
    return out;
  }

  static inline fs::path work_;
  static inline int exitCode_ = -1;
  static inline int readExitCode_ = -1;
  static inline xml::Document result_;
  static inline std::string errors_;
  static inline std::vector<std::string> saved_;
};

TEST_F(SignEndToEnd, SavedDrawingHoldsTheSignsOfBothFrames) {
  ASSERT_EQ(readExitCode_, 0) << ::testing::PrintToString(saved_);
  // Per frame: the picture over its box; the quarter-turned picture starting at the box's
  // bottom-right corner, its width running up; the text hanging from the top edge with its font;
  // the upward text a quarter of the box width in from the right edge; the added entry in the
  // box of the key it repeats. The sign whose image does not exist is not drawn. The second
  // frame gets the list as passed: its own "Checker" entry is still there. The drawing names
  // each picture by the absolute path it was found at.
  const std::string designer = "IMAGE|" + (work_ / "designer.png").string();
  const std::string reviewer = "IMAGE|" + (work_ / "reviewer.png").string();
  EXPECT_THAT(saved_,
              ElementsAre("AUDIT|0|0",  //
                          designer + "|20|20|40|0|0|10", reviewer + "|80|0|0|40|-10|0",
                          "MTEXT|{\\fArial;B. Hale}|100|30|5|40|0",  //
                          "MTEXT|C. Lund|180|10|16|40|90", "MTEXT|{\\fArial;Added}|100|30|5|40|0",
                          designer + "|320|20|40|0|0|10", reviewer + "|380|0|0|40|-10|0",
                          "MTEXT|{\\fArial;B. Hale}|400|30|5|40|0", "MTEXT|C. Lund|480|10|16|40|90",
                          "MTEXT|{\\fArial;Added}|400|30|5|40|0"));
}

TEST_F(SignEndToEnd, MissingImageIsRecordedWhileItsPropertyStays) {
  EXPECT_EQ(exitCode_, cli::kExitRecordedFailure) << errors_;
  EXPECT_THAT(errors_, HasSubstr("nowhere.png"));
  ASSERT_EQ(result_.DocumentElement().ChildCount(), 2u) << errors_;
  for (std::size_t frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_THAT(Properties(frame),
                ElementsAre("Designer|Designed by|A. Novak", "Reviewer|Reviewed by|D. Ros",
                            "Checker|Checked by|B. Hale", "MissingSign|Not found|lost",
                            "Checker|Checked by|"));
  }
}

}  // namespace
}  // namespace korvelin
