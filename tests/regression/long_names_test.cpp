// A drawing whose name is as long as its split file's name allows: the run signs it and splits
// it, though neither temporary file (the save's, the plot's) fits beside it under a name made
// longer still.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/checks/temp_folder.h"

namespace korvelin::fuzz {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(LongNames, ADrawingWhoseSplitFileNameFitsIsSignedAndSplit) {
  TempFolder folder;
  const long limit = ::pathconf(folder.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 64);
  // The split file is the drawing's name, "_", a time stamp of 13 to 17 digits (its random part
  // has up to four) and ".dwf": the longest name that fits whatever the stamp.
  const std::size_t length = static_cast<std::size_t>(limit) - 22;
  const std::string name = std::string(length - 4, 'd') + ".dxf";
  const fs::path examples = KORVELIN_EXAMPLES;
  fs::copy_file(examples / "example.dxf", folder.Path() / name);
  for (const char* file : {"PickConfig.xml", "signs.xml", "signature.png"}) {
    fs::copy_file(examples / file, folder.Path() / file);
  }
  const std::string command =
      "cd '" + folder.Path().string() + "' && '" + KORVELIN_BINARY + "' run " + name +
      " --config PickConfig.xml --sign --split --signs signs.xml --sign-string "
      "'Approver,C. Ames,Approver,Approved by,C. Ames' >/dev/null 2>errors.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(folder.Path() / "errors.txt");

  EXPECT_THAT(ReadFile(folder.Path() / name), HasSubstr("C. Ames"));
  std::vector<std::string> others;
  int splits = 0;
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    const std::string file = entry.path().filename().string();
    if (file.size() > name.size() + 1 + 13 && file.rfind(name + "_", 0) == 0 &&
        entry.path().extension() == ".dwf") {
      ++splits;
    } else if (file != name && file != "PickConfig.xml" && file != "signs.xml" &&
               file != "signature.png" && file != "errors.txt") {
      others.push_back(file);
    }
  }
  EXPECT_EQ(splits, 2);  // the example's two frames
  EXPECT_THAT(others, ::testing::IsEmpty());
}

}  // namespace
}  // namespace korvelin::fuzz
