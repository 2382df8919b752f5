// `korvelin batch` end to end: a folder of good drawings and one truncated file, the log and the
// results beside the drawings, --resume, shards, the timeout and the memory limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/files.h"
#include "tests/support/strict_xml.h"

namespace korvelin::cli {
namespace {

namespace fs = std::filesystem;
using korvelin::testing::ReadBytes;
using korvelin::testing::SplitLines;
using korvelin::testing::WriteBytes;
using ::testing::HasSubstr;

// The expected counts build on this: with the truncated drawing there are 5 + 1 = 6 log entries,
// and with the header line as well 5 + 2 = 7 lines in the summary.
constexpr int kGoodDrawings = 5;

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = korvelin::testing::MakeTempFolder("korvelin-batch-test");
    fs::create_directories(folder_ / "drawings" / "more");
    const fs::path examples(KORVELIN_EXAMPLES);
    fs::copy_file(examples / "PickConfig.xml", folder_ / "PickConfig.xml");
    const std::string example = ReadBytes(examples / "example.dxf");
    for (int i = 1; i <= kGoodDrawings; ++i) {
      // Even numbers go to the subfolder: sheets 1, 3 and 5 lie in drawings, 2 and 4 in
      // drawings/more. The batch finds all five only if it walks the folder recursively.
      const fs::path where = i % 2 == 0 ? folder_ / "drawings" / "more" : folder_ / "drawings";
      WriteBytes(where / ("sheet" + std::to_string(i) + ".dxf"), example);
    }
    // Cut off in the middle of its entities.
    WriteBytes(folder_ / "drawings" / "truncated.dxf", example.substr(0, example.size() / 2));
    // The folder also holds a file of another type. It has to be passed over without a log entry,
    // or the count of six would be wrong.
    WriteBytes(folder_ / "drawings" / "notes.txt", "not a drawing");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the program with the test folder as its working directory, so the relative paths in the
  // arguments resolve there. Each call also checks the run's outputs as strict XML and replaces
  // stderr_, so a test must look at stderr_ before it runs the program again.
  int Run(const std::string& arguments) {
    const auto run = korvelin::testing::RunInFolder(folder_, KORVELIN_BINARY, arguments);
    stderr_ = run.err;
    korvelin::testing::ExpectRunOutputsStrictXml(folder_, arguments, run.exitStatus, "", stderr_);
    return run.exitStatus;
  }

  // The log's lines by drawing file name.
  std::map<std::string, nlohmann::json> Log(const std::string& name, int* lines = nullptr) {
    // The map keeps one entry per file name, and a later line replaces an earlier one. A drawing
    // logged twice therefore shows only in the line count, which is why that is returned
    // separately.
    std::map<std::string, nlohmann::json> entries;
    int count = 0;
    for (const std::string& line : SplitLines(ReadBytes(folder_ / name))) {
      // Every line has to be a complete JSON value by itself; a broken one makes parse throw and
      // fails the test.
      const auto entry = nlohmann::json::parse(line);
      entries[fs::path(entry["path"].get<std::string>()).filename().string()] = entry;
      ++count;
    }
    if (lines) *lines = count;
    return entries;
  }

  fs::path folder_;
  std::string stderr_;
};

TEST_F(BatchTest, GoodDrawingsAreDoneAndLoggedAndTheTruncatedOneFailsAlone) {
  ASSERT_EQ(Run("batch drawings --config PickConfig.xml --pick --jobs 3 --log log.jsonl "
                "--csv summary.csv"),
            1)
      << stderr_;
  const auto log = Log("log.jsonl");
  // Fatal, since the lookups below need these entries to be present.
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kGoodDrawings + 1));

  const auto& broken = log.at("truncated.dxf");
  EXPECT_EQ(broken["status"], "failed");
  EXPECT_EQ(broken["HasErr"], true);
  EXPECT_THAT(broken["ErrDescription"].get<std::string>(), HasSubstr("truncated.dxf"));
  // A failed drawing leaves no result file behind that could be taken for a finished one.
  EXPECT_FALSE(fs::exists(folder_ / "drawings" / "truncated.result.xml"));

  // Each result is what `korvelin run` gives for the same drawing.
  ASSERT_EQ(Run("run drawings/sheet1.dxf --config PickConfig.xml --pick --output expected.xml"), 0);
  // All five sheets are byte copies of the same example, so a single result from the run command
  // serves as the expected text for each.
  const std::string expected = ReadBytes(folder_ / "expected.xml");
  for (int i = 1; i <= kGoodDrawings; ++i) {
    const std::string name = "sheet" + std::to_string(i);
    const auto& entry = log.at(name + ".dxf");
    EXPECT_EQ(entry["status"], "done") << name;
    // The exit status is logged as text, not as a number.
    EXPECT_EQ(entry["exit"], "0") << name;
    EXPECT_EQ(entry["HasErr"], false) << name;
    // The number of frames found and the list of frames are separate figures: three are found in
    // the example, while two are listed with name and type.
    EXPECT_EQ(entry["framesFound"], 3) << name;
    ASSERT_EQ(entry["frames"].size(), 2u) << name;
    EXPECT_EQ(entry["frames"][0]["name"], "A3_ASSEMBLY");
    EXPECT_EQ(entry["frames"][0]["type"], "A3");
    EXPECT_EQ(entry["frames"][1]["name"], "A4_PART");
    EXPECT_GT(entry["peakMemoryMb"].get<double>(), 0.0);
    const fs::path result = fs::path(entry["result"].get<std::string>());
    EXPECT_EQ(result.filename(), name + ".result.xml");
    EXPECT_EQ(ReadBytes(result), expected) << name;
  }
  const auto csv = SplitLines(ReadBytes(folder_ / "summary.csv"));
  ASSERT_EQ(csv.size(), static_cast<std::size_t>(kGoodDrawings + 2));
  EXPECT_THAT(csv[0], HasSubstr("path,size,frames_found"));
}

TEST_F(BatchTest, ResumeRunsNothingAgainThatIsDoneAndUnchanged) {
  // The truncated drawing would fail and make the exit status 1; without it the first batch can
  // finish with 0 and every drawing counts as done.
  fs::remove(folder_ / "drawings" / "truncated.dxf");
  ASSERT_EQ(Run("batch drawings --config PickConfig.xml --pick --log log.jsonl"), 0) << stderr_;
  const fs::path result = folder_ / "drawings" / "sheet1.result.xml";
  // The time is taken before the second run, so that a result written again with the same bytes
  // would still be noticed.
  const auto written = fs::last_write_time(result);

  ASSERT_EQ(Run("batch drawings --config PickConfig.xml --pick --log log.jsonl --resume "
                "--csv again.csv"),
            0)
      << stderr_;
  int lines = 0;
  Log("log.jsonl", &lines);
  EXPECT_EQ(lines, kGoodDrawings);  // nothing appended
  EXPECT_EQ(fs::last_write_time(result), written);
  // Skipped drawings still get their line in the summary, so it covers the whole folder even
  // though nothing was run. Only the header line is left out of the check.
  for (const std::string& line : SplitLines(ReadBytes(folder_ / "again.csv"))) {
    if (!line.starts_with("path,")) {
      EXPECT_THAT(line, HasSubstr(",skipped,"));
    }
  }

  // A changed drawing is run again, and only that one.
  WriteBytes(folder_ / "drawings" / "sheet3.dxf",
             ReadBytes(folder_ / "drawings" / "sheet3.dxf") + "\n");
  ASSERT_EQ(Run("batch drawings --config PickConfig.xml --pick --log log.jsonl --resume"), 0);
  Log("log.jsonl", &lines);
  // The log is appended to, not rewritten: five old lines and one for sheet3 make six. The map
  // would still hold five entries, so the raw line count is what matters here.
  EXPECT_EQ(lines, kGoodDrawings + 1);
}

TEST_F(BatchTest, TwoShardsTogetherTakeEachDrawingExactlyOnce) {
  // The list has a comment, a folder, an empty line and a sheet the folder already contains. Sheet
  // 1 is thus named twice and must still be taken only once.
  WriteBytes(folder_ / "list.txt", "# the drawings\ndrawings\n\ndrawings/sheet1.dxf\n");
  // The truncated drawing fails in the one shard that takes it.
  const int first = Run("batch @list.txt --config PickConfig.xml --shard 1/2 --log one.jsonl");
  const int second = Run("batch @list.txt --config PickConfig.xml --shard 2/2 --log two.jsonl");
  // Which shard gets the truncated drawing is left open. The sum is 1 only if one shard exits with
  // 1 and the other with 0.
  EXPECT_EQ(first + second, 1);
  const auto one = Log("one.jsonl");
  const auto two = Log("two.jsonl");
  // A multiset keeps a name that appears in both logs twice, so an overlap between the shards
  // changes the size and the counts below. A plain set would hide it.
  std::multiset<std::string> all;
  for (const auto& [name, entry] : one) all.insert(name);
  for (const auto& [name, entry] : two) all.insert(name);
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kGoodDrawings + 1));
  for (const std::string& name : all) EXPECT_EQ(all.count(name), 1u) << name;
  // Both shards must receive some work; giving all six drawings to one of them would pass the
  // checks above.
  EXPECT_FALSE(one.empty());
  EXPECT_FALSE(two.empty());
}

TEST_F(BatchTest, AWorkerPastItsTimeOrMemoryFailsAloneAndIsLogged) {
  // The limit is far too short for any worker to finish, so sheet 1 and the two drawings in the
  // subfolder are all expected as timeouts, and the batch exits with 1.
  EXPECT_EQ(Run("batch drawings/sheet1.dxf drawings/more --timeout 0.000001 --log slow.jsonl"), 1);
  for (const auto& [name, entry] : Log("slow.jsonl")) {
    EXPECT_EQ(entry["status"], "timeout") << name;
  }
  if (!platform::AddressSpaceLimitsApply()) return;  // a sanitizer build applies no limit
  // The example behind a 100 MB comment: a good drawing (run opens it), but not in 80 MB of
  // address space, where the sheet beside it (with the shared libraries the run maps) still
  // succeeds.
  WriteBytes(folder_ / "padded.dxf", "999\n" + std::string(100'000'000, 'x') + "\n" +
                                         ReadBytes(folder_ / "drawings" / "sheet1.dxf"));
  EXPECT_EQ(Run("batch padded.dxf drawings/sheet1.dxf --memory-limit 80 --log small.jsonl"), 1);
  const auto small = Log("small.jsonl");
  ASSERT_EQ(small.size(), 2u);
  // The padded drawing only has to end as something other than "done"; the test does not fix which
  // status running out of memory leads to.
  EXPECT_NE(small.at("padded.dxf")["status"], "done");
  EXPECT_EQ(small.at("sheet1.dxf")["status"], "done");
}

// Status 2 means the batch was called wrongly, as opposed to 1, which means that a drawing failed.
// An unknown input, a shard number above the shard count, zero jobs and a log in a folder that
// does not exist all belong here.
TEST_F(BatchTest, UsageErrors) {
  EXPECT_EQ(Run("batch"), 2);
  EXPECT_EQ(Run("batch absent"), 2);
  // Reads the message of the run just before it, so it has to stay ahead of the next call.
  EXPECT_THAT(stderr_, HasSubstr("absent"));
  EXPECT_EQ(Run("batch drawings --shard 3/2"), 2);
  EXPECT_EQ(Run("batch drawings --jobs 0"), 2);
  EXPECT_EQ(Run("batch drawings --log no/such/folder/log.jsonl"), 2);
}

}  // namespace
}  // namespace korvelin::cli
