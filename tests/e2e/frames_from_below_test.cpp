// A frame whose block reference is seen from below (extrusion (0, 0, -1), its insertion point in
// that object coordinate system) is read as the same frame drawn in world coordinates: the
// windows are measured from its world insertion point and land on the frame's texts.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"

namespace korvelin::e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class FramesFromBelowTest : public ExampleFolder {
 protected:
  void SetUp() override {
    ExampleFolder::SetUp();
    std::filesystem::create_directory(folder_ / "below");
    ASSERT_THAT(
        Python(std::string(KORVELIN_E2E_DIR) + "/frames_from_below.py",
               Quoted(folder_ / "example.dxf") + " " + Quoted(folder_ / "below" / "example.dxf")),
        ElementsAre("same"));
  }

  // What `command` prints for the drawing in `folder` (of the test's folder; {} stands for it),
  // with that folder's name taken out of the paths it names.
  std::string Printed(const std::string& folder, std::string command) {
    const std::string prefix = folder.empty() ? "" : folder + "/";
    for (std::size_t at; (at = command.find("{}")) != std::string::npos;) {
      command.replace(at, 2, prefix);
    }
    EXPECT_EQ(Korvelin(command), 0) << stderr_;
    std::string printed = ReadBytes(folder_ / "stdout.txt");
    for (std::size_t at; !prefix.empty() && (at = printed.find(prefix)) != std::string::npos;) {
      printed.erase(at, prefix.size());
    }
    return printed;
  }
};

TEST_F(FramesFromBelowTest, PickedAsTheSameFrameInWorldCoordinates) {
  // The A4 frame lies at x 500: from below its insertion point is (-500, 0, 0) in the file.
  const std::string run = "run {}example.dxf --config PickConfig.xml --pick --output {}result.xml";
  Printed("", run);
  Printed("below", run);
  const std::string world = ReadBytes(folder_ / "result.xml");
  EXPECT_THAT(world, HasSubstr("Value=\"KV-1002-B\""));
  EXPECT_THAT(world, HasSubstr("Value=\"Cover plate\""));
  EXPECT_EQ(ReadBytes(folder_ / "below" / "result.xml"), world);

  // The inspection measures the same insertion points, frame boxes, windows and taken texts.
  const std::string check = "check {}example.dxf --config PickConfig.xml --output {}out --json";
  const std::string inspected = Printed("", check);
  EXPECT_THAT(inspected, HasSubstr("\"insertion\": [\n        500.0,"));
  EXPECT_EQ(Printed("below", check), inspected);
}

}  // namespace
}  // namespace korvelin::e2e
