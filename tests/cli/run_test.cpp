// `korvelin run` end to end on the bundled example: exit statuses, the event file, --output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/strict_xml.h"

namespace korvelin::cli {
namespace {

using korvelin::testing::ReadBytes;
using korvelin::testing::SplitLines;

using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Gives each test its own temporary folder with copies of the example files. Signing rewrites the
// drawing, so tests must work on these copies and never on the folder KORVELIN_EXAMPLES names.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = korvelin::testing::MakeTempFolder("korvelin-cli");
    for (const char* name : {"example.dxf", "signature.png", "PickConfig.xml", "signs.xml"}) {
      std::filesystem::copy_file(std::filesystem::path(KORVELIN_EXAMPLES) / name, folder_ / name);
    }
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Runs korvelin with `arguments` (shell words) in the test's folder; returns the exit status.
  int Run(const std::string& arguments) {
    // The run happens inside the test's folder, so the relative names in `arguments` mean the
    // copies made by SetUp. Both streams are replaced by each call; a test that needs an earlier
    // output must copy it first.
    const auto run = korvelin::testing::RunInFolder(folder_, KORVELIN_BINARY, arguments);
    stdout_ = run.out;
    stderr_ = run.err;
    // Called for every run, whatever its status, so each test in this file also puts its outputs
    // through this check.
    korvelin::testing::ExpectRunOutputsStrictXml(folder_, arguments, run.exitStatus, stdout_,
                                                 stderr_);
    return run.exitStatus;
  }

  std::filesystem::path folder_;
  // What the last Run wrote; empty before the first one.
  std::string stdout_;
  std::string stderr_;
};

// Status 0 is a finished run, 1 a drawing that cannot be read, and 2 a command line, sign list,
// configuration or output path that is refused. A configuration that opens but does not parse
// still counts as 0.
TEST_F(RunTest, ExitStatusTellsHowTheRunWent) {
  struct Case {
    const char* arguments;
    int status;
    // Text that standard error must contain. An empty string is found in any output, so those
    // cases check the status alone.
    const char* onStderr;
  };
  // Nobody writes to this FIFO, so a plain open for reading would wait forever. The cases that
  // name it pass only if the kind of file is looked at before reading.
  ASSERT_EQ(::mkfifo((folder_ / "fifo.xml").c_str(), 0600), 0);
  // The column in the expected message follows from this text: the root tag fills columns 1 to 12
  // and the entity reference columns 13 to 23, so the parser reports column 24, just behind the
  // reference.
  std::ofstream(folder_ / "malformed.xml") << "<PickConfig>&undefined;</PickConfig>";
  const std::vector<Case> cases = {
      {"run example.dxf --config PickConfig.xml --pick", 0, ""},
      {"run absent.dxf --config PickConfig.xml --pick", 1, "absent.dxf"},
      {"run example.dxf --config PickConfig.xml --colour", 2, "--colour"},
      {"run --pick", 2, "no drawing"},
      {"run example.dxf --signs absent.xml", 2,
       "cannot open sign list absent.xml: No such file or directory"},
      // Neither blocks nor reads without end.
      {"run example.dxf --signs /dev/zero", 2,
       "cannot open sign list /dev/zero: is a character device, not a regular file"},
      {"run example.dxf --signs fifo.xml", 2, "sign list fifo.xml: is a FIFO"},
      {"run example.dxf --config fifo.xml --pick", 2,
       "cannot open configuration fifo.xml: is a FIFO, not a regular file"},
      {"run example.dxf --config absent.xml --pick", 2,
       "cannot open configuration absent.xml: No such file or directory"},
      // The run goes on without frames, as the component does, and the reason is shown.
      {"run example.dxf --config malformed.xml --pick", 0,
       "configuration malformed.xml does not load, so no frame is configured: \"malformed.xml\": "
       "line 1, column 24: Entity 'undefined' not defined"},
      {"run example.dxf --output no/such/folder/out.xml", 2, "out.xml"},
      {"--help", 0, ""},
  };
  for (const Case& c : cases) {
    // The captured standard error is added to the message, since a wrong status alone does not say
    // why the run ended.
    EXPECT_EQ(Run(c.arguments), c.status) << c.arguments << "\n" << stderr_;
    EXPECT_THAT(stderr_, HasSubstr(c.onStderr)) << c.arguments;
  }
}

TEST_F(RunTest, ResultGoesToStandardOutputOrToTheOutputFile) {
  ASSERT_EQ(Run("run example.dxf --config PickConfig.xml --pick"), 0) << stderr_;
  EXPECT_THAT(stdout_, AllOf(StartsWith("<PickResult>"), HasSubstr("<Frame Type=\"A3\">"),
                             HasSubstr("<Frame Type=\"A4\">"),
                             HasSubstr("Name=\"DrawingNo\" Title=\"Drawing number\" "
                                       "Value=\"KV-1001-A\""),
                             HasSubstr("Value=\"Hex screw M8x25\"")));
  // Kept as a copy because the next Run overwrites stdout_.
  const std::string printed = stdout_;

  ASSERT_EQ(Run("run example.dxf --config PickConfig.xml --pick --output out.xml"), 0);
  EXPECT_THAT(stdout_, IsEmpty());
  // The file must hold the same bytes as the printed result, so --output changes only where the
  // result goes.
  EXPECT_EQ(ReadBytes(folder_ / "out.xml"), printed);
}

TEST_F(RunTest, EventFileHasOneTabSeparatedLinePerEvent) {
  ASSERT_EQ(Run("run example.dxf --config PickConfig.xml --pick --events events.txt"), 0)
      << stderr_;
  const std::vector<std::string> lines = SplitLines(ReadBytes(folder_ / "events.txt"));
  // This must stop the test, since front() and back() on an empty vector are undefined.
  ASSERT_FALSE(lines.empty());
  // Three entities on the frame layer: two frames and a line.
  EXPECT_EQ(lines.front(), "OnBeginScan\t3");
  EXPECT_EQ(lines.back(), "OnEndScan");
  EXPECT_THAT(lines, Contains("OnBeginPick\t5"));
  EXPECT_THAT(lines, Contains("OnPick\t5\t5"));
  // Only the start of the argument is compared; the rest of the element follows on the same line.
  EXPECT_THAT(lines, Contains(StartsWith("OnEndPick\t<Props><Prop Name=\"DrawingNo\"")));
  EXPECT_THAT(lines, Contains("OnPickDetail\t1\t1"));
  EXPECT_THAT(lines, Contains("OnEndPickDetail\t<DetailProp/>"));  // the A4 frame has none
  EXPECT_THAT(lines, Contains("OnScan\t3\t3"));
  // Not a terminal: no progress, only the one report of each font the example's styles name
  // and Debian lacks.
  for (const std::string& line : SplitLines(stderr_)) {
    EXPECT_THAT(line, StartsWith("Font substitution: "));
  }

  // "-" sends the events to standard error, the result still to standard output.
  ASSERT_EQ(Run("run example.dxf --config PickConfig.xml --events -"), 0);
  EXPECT_THAT(SplitLines(stderr_), Contains("OnBeginScan\t3"));
  EXPECT_THAT(stdout_, StartsWith("<PickResult>"));
}

TEST_F(RunTest, SigningSavesTheDrawingAndHandsBackTheSignString) {
  // Signing saves over the drawing it read, so the bytes have to be taken before the run.
  const std::string before = ReadBytes(folder_ / "example.dxf");
  // The single quotes keep the sign string, with its spaces and commas, one shell word.
  ASSERT_EQ(Run("run example.dxf --config PickConfig.xml --pick --sign --signs signs.xml "
                "--sign-string 'Approver,C. Ames,Approver,Approved by,C. Ames' "
                "--events events.txt"),
            0)
      << stderr_;
  const std::vector<std::string> lines = SplitLines(ReadBytes(folder_ / "events.txt"));
  // Commas and spaces are not escaped in an event line, so the sign string appears here just as it
  // was given.
  EXPECT_THAT(lines, Contains("OnBeginSign\t2\tApprover,C. Ames,Approver,Approved by,C. Ames"));
  EXPECT_THAT(stdout_, AllOf(HasSubstr("Name=\"Designer\" Title=\"Designed by\" "
                                       "Value=\"A. Novak\""),
                             HasSubstr("Value=\"C. Ames\"")));
  const std::string after = ReadBytes(folder_ / "example.dxf");
  EXPECT_NE(after, before);
  // A DXF file has each value on a line of its own. The line feeds on both sides therefore match
  // the entity name as a whole value, not as part of a longer one such as a class name.
  EXPECT_THAT(after,
              AllOf(HasSubstr("\nIMAGE\n"), HasSubstr("\nMTEXT\n"), HasSubstr("signature.png")));

  // Without --sign the drawing is left as it was.
  const std::string signedOnce = ReadBytes(folder_ / "example.dxf");
  ASSERT_EQ(Run("run example.dxf --config PickConfig.xml --pick"), 0);
  EXPECT_EQ(ReadBytes(folder_ / "example.dxf"), signedOnce);
  // Two empty reads would also compare equal; this makes sure the comparison above was between
  // real contents.
  EXPECT_THAT(signedOnce, Not(IsEmpty()));
}

TEST_F(RunTest, NoOutputMayNameAnInputByAnyPath) {
  // The target is relative and is resolved from the link's own folder, so it means the copied
  // drawing.
  std::filesystem::create_symlink("example.dxf", folder_ / "link.dxf");
  // A hard link is a second name with no link to follow. Comparing resolved paths would miss it;
  // only the identity of the file shows that both names are one.
  std::filesystem::create_hard_link(folder_ / "PickConfig.xml", folder_ / "hard.xml");
  const std::string drawing = (folder_ / "example.dxf").string();
  // The cases reach an input by plain, dotted and absolute path, by symbolic link and by hard
  // link. The last one names no input but gives one new file to both outputs, which has its own
  // message.
  const std::vector<std::string> cases = {
      "--output example.dxf", "--output ./example.dxf", "--output '" + drawing + "'",
      "--output link.dxf",    "--events example.dxf",   "--output PickConfig.xml",
      "--output hard.xml",    "--events signs.xml",     "--output out.xml --events out.xml",
  };
  // All three are passed to each run below, so each of them counts as an input that no output may
  // name.
  const std::string inputs[] = {"example.dxf", "PickConfig.xml", "signs.xml"};
  std::vector<std::string> before;
  for (const std::string& name : inputs) before.push_back(ReadBytes(folder_ / name));
  for (const std::string& outputs : cases) {
    EXPECT_EQ(Run("run example.dxf --config PickConfig.xml --pick --signs signs.xml " + outputs), 2)
        << outputs;
    EXPECT_THAT(stderr_, AnyOf(HasSubstr("is the same file as"), HasSubstr("name the same file")))
        << outputs;
    // Compared after each case rather than once at the end, so a changed input is reported with
    // the options that changed it.
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(ReadBytes(folder_ / inputs[i]), before[i]) << outputs << ": " << inputs[i];
    }
  }
  // The clash between the two outputs must be found before either is created.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out.xml"));
}

TEST_F(RunTest, OutputsAppearWholeOnlyOnceTheRunHasThem) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // korvelin starts.
  std::ofstream(folder_ / "out.xml") << "earlier result";
  // A run that fails before it has a result leaves the output file as it was.
  EXPECT_EQ(Run("run example.dxf --config PickConfig.xml --pick --output out.xml --events ev.txt "
                "--sign --signs broken.xml"),
            2);
  EXPECT_EQ(ReadBytes(folder_ / "out.xml"), "earlier result");
  // The event file is held back as well: a run refused at its sign list, broken.xml not being in
  // the folder, leaves none behind.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ev.txt"));
  ASSERT_EQ(Run("run example.dxf --config PickConfig.xml --pick --output out.xml --events ev.txt"),
            0)
      << stderr_;
  EXPECT_THAT(ReadBytes(folder_ / "out.xml"), StartsWith("<PickResult>"));
  EXPECT_THAT(ReadBytes(folder_ / "ev.txt"), HasSubstr("OnBeginScan"));
  // Nothing but the named files is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    EXPECT_THAT(entry.path().filename().string(), Not(StartsWith(".")));
  }
}

// Another program holds the drawing open for writing: the signing run opens it read-only, and
// fails its save naming the drawing instead of writing over that program's work.
TEST_F(RunTest, ASigningRunOnADrawingInUseFailsItsSaveAndLeavesTheDrawing) {
  const std::string before = ReadBytes(folder_ / "example.dxf");
  // flock does not need a descriptor open for writing. The lock belongs to this open of the file,
  // so it conflicts with the one korvelin makes itself, and it has to stay held until after the
  // picking run at the end.
  const int holder = ::open((folder_ / "example.dxf").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_EQ(Run("run example.dxf --config PickConfig.xml --pick --sign --signs signs.xml "
                "--sign-string 'Approver,C. Ames,Approver,Approved by,C. Ames'"),
            1);
  // The message gives the full path although the command line named the drawing relatively.
  EXPECT_THAT(stderr_, HasSubstr("cannot save drawing " + (folder_ / "example.dxf").string() +
                                 ": another program has it open for writing"));
  EXPECT_EQ(ReadBytes(folder_ / "example.dxf"), before);
  // A picking run goes on as usual.
  EXPECT_EQ(Run("run example.dxf --config PickConfig.xml --pick"), 0) << stderr_;
  ::close(holder);
}

}  // namespace
}  // namespace korvelin::cli
