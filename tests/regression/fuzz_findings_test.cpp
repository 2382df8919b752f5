// Every saved input under inputs/<target>/ replayed through the check its fuzz target runs, and
// the findings whose fault the fuzz check has to look past, held strictly here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/drawing/drawing.h"
#include "fuzz/checks/fuzz_checks.h"
#include "fuzz/checks/temp_folder.h"

namespace korvelin::fuzz {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::function<void(std::string_view)>>& Checks() {
  static const std::map<std::string, std::function<void(std::string_view)>> checks = {
      {"dxf_plot", CheckDxfPlot},      {"dxf_roundtrip", CheckDxfRoundTrip},
      {"pick_config", CheckConfigRun}, {"save_failures", CheckSaveUnderFailures},
      {"sign_list", CheckSignListRun}, {"sign_string", CheckSignStringRun},
      {"xml_reader", CheckXmlRead},
  };
  return checks;
}

struct SavedInput {
  std::string target;
  fs::path file;
  bool seed = false;  // from a fuzzer's starting corpus, not a finding
};

void PrintTo(const SavedInput& input, std::ostream* out) {
  *out << input.target << "/" << input.file.filename().string();
}

std::vector<SavedInput> SavedInputs() {
  std::vector<SavedInput> inputs;
  // The findings, and the seed corpora the fuzzers start from.
  for (const bool seed : {false, true}) {
    for (const auto& [target, check] : Checks()) {
      const fs::path folder =
          fs::path(seed ? KORVELIN_FUZZ_CORPUS : KORVELIN_REGRESSION_INPUTS) / target;
      if (!fs::is_directory(folder)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) inputs.push_back({target, entry.path(), seed});
      }
    }
  }
  std::sort(inputs.begin(), inputs.end(),
            [](const SavedInput& a, const SavedInput& b) { return a.file < b.file; });
  return inputs;
}

class SavedInputTest : public ::testing::TestWithParam<SavedInput> {};

TEST_P(SavedInputTest, PassesItsFuzzCheck) {
  const SavedInput& input = GetParam();
  const std::string bytes = ReadFile(input.file);
  try {
    Checks().at(input.target)(bytes);
  } catch (const CheckFailure& failure) {
    FAIL() << input.file.filename() << ": " << failure.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SavedInputTest, ::testing::ValuesIn(SavedInputs()),
                         [](const ::testing::TestParamInfo<SavedInput>& param) {
                           std::string name = param.param.target +
                                              (param.param.seed ? "_seed_" : "_") +
                                              param.param.file.stem().string();
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name;
                         });

// A $HANDSEED that is not above the file's highest handle (300 against a block of handle 40A; 30
// followed by a stray 100 tag; a 70 tag instead of a handle): an unchanged save must still give
// the file back byte for byte.
TEST(FuzzFindings, UnchangedSaveKeepsAStaleHandSeed) {
  for (const char* name : {"stale_handseed_binary.dxf", "stale_handseed_with_two_values.dxf",
                           "handseed_not_a_handle.dxf"}) {
    SCOPED_TRACE(name);
    const std::string bytes =
        ReadFile(fs::path(KORVELIN_REGRESSION_INPUTS) / "dxf_roundtrip" / name);
    auto drawing = engine::drawing::Drawing::FromBytes(bytes, name);
    TempFolder folder;
    drawing->Save(folder.Path() / "saved.dxf");
    EXPECT_TRUE(ReadFile(folder.Path() / "saved.dxf") == bytes);
  }
}

}  // namespace
}  // namespace korvelin::fuzz
