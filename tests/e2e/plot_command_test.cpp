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

// A text of a plotted page with its start in paper millimetres, y up; not painted when the text
// is drawn as its strokes (which CheckDwf checks in a DWF).
struct PlacedText {
  std::string text;
  double x = 0.0;
  double y = 0.0;
  bool painted = true;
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
    texts.push_back({text.child_value(), x, height - y,
                     std::string(text.attribute("fill-opacity").value()) != "0"});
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
                     static_cast<double>(text.position.y) / 1000.0, text.visible});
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
    // the MTEXT one character height below its top-left insertion point. The texts in the
    // Standard style's missing shape font are drawn as the substitute's strokes, their runs
    // kept unpainted for search; the inline Arial one is a painted run.
    for (const PlacedText& text : texts) {
      SCOPED_TRACE(text.text);
      if (text.text == "KV-1001-A") {
        EXPECT_NEAR(text.x, 355.0, 1e-3);
        EXPECT_NEAR(text.y, 16.0, 1e-3);
      }
      if (text.text == "Bearing housing") {
        EXPECT_NEAR(text.x, 292.0, 1e-3);
        EXPECT_NEAR(text.y, 34.5, 1e-3);
      }
      EXPECT_EQ(text.painted, text.text == "Bearing housing");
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

TEST_F(PlotCommandTest, ALayoutPlotsItsOwnSpaceAndItsViewportsThroughTheirViews) {
  ASSERT_THAT(Python(std::string(KORVELIN_E2E_DIR) + "/layouts_drawing.py",
                     Quoted(folder_ / "layouts.dxf")),
              ::testing::IsEmpty());
  struct Case {
    const char* arguments;
    double width;
    double height;
    std::set<std::string> texts;
  };
  // Layout1's viewport shows the model space around (100, 100) at 1:1 centered at (150, 110),
  // without its frozen layer and without what lies outside its view.
  const std::vector<Case> cases = {
      {"--layout Layout1 --output l1.dwf", 297, 210, {"PAPER NOTE", "MODEL TEXT"}},
      {"--active-layout --window 0,0,297,210 --output active.dwf",
       297,
       210,
       {"PAPER NOTE", "MODEL TEXT"}},
      {"--layout layout2 --output l2.dwf", 200, 100, {"SECOND LAYOUT"}},
      {"--layout Model --window 0,0,2000,2000 --output model.dwf",
       2000,
       2000,
       {"MODEL TEXT", "HIDDEN TEXT", "FAR AWAY"}},
      {"--layout Layout1 --output l1.svg", 297, 210, {"PAPER NOTE", "MODEL TEXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ASSERT_EQ(Korvelin(std::string("plot layouts.dxf ") + c.arguments), 0) << stderr_;
    const std::string arguments = c.arguments;
    const std::string output = arguments.substr(arguments.rfind(' ') + 1);
    double width = 0.0, height = 0.0;
    const std::vector<PlacedText> texts = output.ends_with(".svg")
                                              ? SvgTexts(folder_ / output, width, height)
                                              : DwfTexts(folder_ / output, width, height);
    EXPECT_NEAR(width, c.width, 1e-9);
    EXPECT_NEAR(height, c.height, 1e-9);
    std::set<std::string> names;
    for (const PlacedText& text : texts) {
      names.insert(text.text);
      if (text.text == "MODEL TEXT" && c.width == 297) {
        EXPECT_NEAR(text.x, 140.0, 1e-3);  // (90, 105) in model space
        EXPECT_NEAR(text.y, 115.0, 1e-3);
      }
    }
    EXPECT_EQ(names, c.texts);
  }
  EXPECT_EQ(Korvelin("plot layouts.dxf --layout Layout9 --output x.dwf"), 1);
  EXPECT_THAT(stderr_, ::testing::HasSubstr("no layout \"Layout9\"; its layouts are: \"Model\""));
}

}  // namespace
}  // namespace korvelin::e2e
