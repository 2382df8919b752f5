// `korvelin plot` on the bundled example: a window of model space to SVG and to DWF, each holding
// the frame and the texts of its title bar and parts list where the drawing has them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/dwf_check.h"
#include "tests/e2e/e2e_support.h"

namespace korvelin::e2e {
namespace {

using ::testing::IsSupersetOf;

// A text of a plotted page with its start in paper millimetres, y up.
struct PlacedText {
  std::string text;
  double x = 0.0;
  double y = 0.0;
};

// The texts of an SVG page, from their translate() transforms (y turned back up).
std::vector<PlacedText> SvgTexts(const std::filesystem::path& file, double& width, double& height) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_file(file.c_str())) << file;
  const pugi::xml_node svg = document.child("svg");
  const pugi::xml_attribute viewBox = svg.attribute("viewBox");
  double left = 0.0, top = 0.0;
  std::sscanf(viewBox.value(), "%lf %lf %lf %lf", &left, &top, &width, &height);
  std::vector<PlacedText> texts;
  for (const pugi::xpath_node found : svg.select_nodes(".//text")) {
    const pugi::xml_node text = found.node();
    double x = 0.0, y = 0.0;
    std::sscanf(text.attribute("transform").value(), "translate(%lf,%lf)", &x, &y);
    texts.push_back({text.child_value(), x, height - y});
  }
  return texts;
}

std::vector<PlacedText> DwfTexts(const std::filesystem::path& file, double& width, double& height) {
  CheckedDwf dwf;
  CheckDwf(file, dwf);
  width = dwf.paperWidth;
  height = dwf.paperHeight;
  std::vector<PlacedText> texts;
  for (const engine::plot::W2dText& text : dwf.page.texts) {
    texts.push_back({text.text, static_cast<double>(text.position.x) / 1000.0,
                     static_cast<double>(text.position.y) / 1000.0});
  }
  return texts;
}

class PlotCommandTest : public ExampleFolder {};

TEST_F(PlotCommandTest, WindowOfTheExampleToEachOutputKind) {
  struct Case {
    const char* output;
    std::function<std::vector<PlacedText>(const std::filesystem::path&, double&, double&)> read;
  };
  const std::vector<Case> cases = {{"a3.svg", SvgTexts}, {"a3.dwf", DwfTexts}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string before = ReadBytes(folder_ / "example.dxf");
    // The corners in the order a split hands them over: top-left, then bottom-right.
    ASSERT_EQ(Korvelin(std::string("plot example.dxf --window 0,297,420,0 --output ") + c.output),
              0)
        << stderr_;
    EXPECT_EQ(ReadBytes(folder_ / "example.dxf"), before);  // only read
    double width = 0.0, height = 0.0;
    const std::vector<PlacedText> texts = c.read(folder_ / c.output, width, height);
    EXPECT_EQ(width, 420.0);
    EXPECT_EQ(height, 297.0);
    std::set<std::string> names;
    for (const PlacedText& text : texts) names.insert(text.text);
    EXPECT_THAT(names, IsSupersetOf({"KV-1001-A", "Bearing housing", "S235JR", "1:2", "1/2",
                                     "Housing", "Hex screw M8x25", "ISO 4017"}));
    // Texts start where the drawing puts them: the TEXT's insertion point, and the first line of
    // the MTEXT one character height below its top-left insertion point.
    for (const PlacedText& text : texts) {
      if (text.text == "KV-1001-A") {
        EXPECT_NEAR(text.x, 355.0, 1e-3);
        EXPECT_NEAR(text.y, 16.0, 1e-3);
      }
      if (text.text == "Bearing housing") {
        EXPECT_NEAR(text.x, 292.0, 1e-3);
        EXPECT_NEAR(text.y, 34.5, 1e-3);
      }
    }
    // The A4 frame beside it is outside the window.
    EXPECT_EQ(names.count("KV-1002-B"), 0u);
  }
}

TEST_F(PlotCommandTest, SvgOfASignedDrawingFindsThePictureFromAnotherFolder) {
  ASSERT_EQ(Korvelin("run example.dxf --config PickConfig.xml --sign --signs signs.xml"), 0)
      << stderr_;
  std::filesystem::create_directory(folder_ / "plots");
  ASSERT_EQ(Korvelin("plot example.dxf --window 0,297,420,0 --output 'plots/signed a3.svg'"), 0)
      << stderr_;
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file((folder_ / "plots" / "signed a3.svg").c_str()));
  const std::string href =
      document.select_node("/svg//image").node().attribute("xlink:href").value();
  // The picture is stored in the drawing as "signature.png", beside the drawing: the plot names
  // that file by an absolute file URI, not by a name relative to the plot's own folder.
  const std::string expected =
      "file://" + std::filesystem::canonical(folder_).string() + "/signature.png";
  EXPECT_EQ(href, expected);
}

}  // namespace
}  // namespace korvelin::e2e
