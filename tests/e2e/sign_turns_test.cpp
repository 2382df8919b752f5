// Signs at every quarter turn, checked in the saved drawing as Debian's ezdxf reads it: each
// picture covers its box exactly, and each text starts inside its box, turned by the box's angle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace korvelin::e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class SignTurnsTest : public ExampleFolder {};

TEST_F(SignTurnsTest, EverySignLiesInsideItsBoxAtEveryQuarterTurn) {
  const std::filesystem::path turns = std::filesystem::path(KORVELIN_E2E_DIR) / "quarter_turns";
  std::filesystem::copy_file(turns / "PickConfig.xml", folder_ / "PickConfig.xml",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(turns / "signs.xml", folder_ / "signs.xml",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(Korvelin("run example.dxf --config PickConfig.xml --sign --signs signs.xml"), 0)
      << stderr_;

  // The example's A3 frame has its reference corner at (410, 10).
  const std::vector<std::string> report =
      Python(std::string(KORVELIN_E2E_DIR) + "/sign_boxes.py",
             Quoted(folder_ / "example.dxf") + " " + Quoted(folder_ / "PickConfig.xml") + " " +
                 Quoted(folder_ / "signs.xml") + " 410,10");
  EXPECT_THAT(report, ElementsAre(StartsWith("Picture0 picture 0 inside covers"),
                                  StartsWith("Picture90 picture 90 inside covers"),
                                  StartsWith("Picture180 picture 180 inside covers"),
                                  StartsWith("Picture270 picture 270 inside covers"),
                                  StartsWith("Text0 text 0 inside rotation 0 "),
                                  StartsWith("Text90 text 90 inside rotation 90 "),
                                  StartsWith("Text180 text 180 inside rotation 180 "),
                                  StartsWith("Text270 text 270 inside rotation 270 ")));
}

}  // namespace
}  // namespace korvelin::e2e
