#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <memory>
#include <set>

#include "engine/plot/plot_frontend.h"
#include "engine/plot/svg_backend.h"
#include "frame_fixture.h"
#include "plot_test_files.h"

namespace korvelin::engine::plot {
namespace {

using testing::FrameSettings;
using testing::FrameSource;
using testing::FrameTexts;
using testing::ReadWholeFile;
using testing::ScratchFolder;

TEST(SvgPlot, IsWellFormedWithPageSizeGeometryAndTexts) {
  ScratchFolder folder;
  const auto path = folder / "frame.svg";
  // A preview plots as SVG whatever the layout's plotter configuration.
  ASSERT_TRUE(PlotToFile(FrameSource(), FrameSettings("None"), path).written);
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_file(path.c_str());
  ASSERT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
  const pugi::xml_node svg = document.child("svg");
  EXPECT_STREQ(svg.attribute("width").value(), "420mm");
  EXPECT_STREQ(svg.attribute("height").value(), "297mm");
  EXPECT_STREQ(svg.attribute("viewBox").value(), "0 0 420 297");

  // Everything drawn is in the layout's group; primitives are grouped by layer, each group
  // titled with its layer's name.
  EXPECT_STREQ(svg.child("title").text().get(), "a.dwg");
  const pugi::xml_node layout = svg.child("g");
  EXPECT_STREQ(layout.attribute("id").value(), "layout");
  std::vector<std::string> texts;
  std::set<std::string> layers;
  long polylines = 0;
  for (pugi::xml_node group : layout.children("g")) {
    EXPECT_STREQ(group.attribute("class").value(), "layer");
    layers.insert(group.child("title").text().get());
    for (pugi::xml_node text : group.children("text")) texts.push_back(text.text().get());
    polylines +=
        std::distance(group.children("polyline").begin(), group.children("polyline").end());
  }
  EXPECT_THAT(texts, ::testing::UnorderedElementsAreArray(FrameTexts()));
  EXPECT_EQ(layers, (std::set<std::string>{"0", "BORDER", "TITLE"}));
  EXPECT_GE(polylines, 4);
  const pugi::xml_node hatch = svg.select_node("//path[@fill='#ff0000']").node();
  EXPECT_STREQ(hatch.attribute("fill-rule").value(), "evenodd");

  // y is flipped: the title text 45 mm above the window's bottom sits 252 mm from the top.
  const pugi::xml_node title = svg.select_node("//text[text()='DRAWING TITLE']").node();
  EXPECT_THAT(title.attribute("transform").value(), ::testing::StartsWith("translate(240,252)"));
}

struct Png {
  int width = 0;
  int height = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};

  const unsigned char* At(double x, double y, double pxPerMm) const {
    const int px = static_cast<int>(x * pxPerMm);
    const int py = static_cast<int>((297 - y) * pxPerMm);
    return pixels.get() + (static_cast<std::size_t>(py) * width + px) * 3;
  }
};

TEST(SvgPlot, RendersGeometryAndTextsWhereTheyBelong) {
  if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "rsvg-convert is not installed";
  }
  ScratchFolder folder;
  const auto svgPath = folder / "frame.svg";
  const auto pngPath = folder / "frame.png";
  ASSERT_TRUE(PlotToFile(FrameSource(), FrameSettings(), svgPath).written);
  constexpr double kPxPerMm = 4;
  const std::string command = "rsvg-convert -b white -w 1680 -h 1188 -o '" + pngPath.string() +
                              "' '" + svgPath.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  Png png;
  int channels = 0;
  png.pixels.reset(stbi_load(pngPath.c_str(), &png.width, &png.height, &channels, 3));
  ASSERT_NE(png.pixels, nullptr) << stbi_failure_reason();
  ASSERT_EQ(png.width, 1680);

  // The red hatch fills its ring and leaves the hole white.
  const unsigned char* filled = png.At(25, 205, kPxPerMm);
  EXPECT_GT(filled[0], 200);
  EXPECT_LT(filled[1], 60);
  const unsigned char* hole = png.At(40, 220, kPxPerMm);
  EXPECT_GT(hole[1], 200);
  // Pixels that are not white in the box given in page millimetres from the bottom-left.
  auto inked = [&](double x0, double y0, double x1, double y1) {
    int count = 0;
    for (double y = y0; y < y1; y += 0.25) {
      for (double x = x0; x < x1; x += 0.25) {
        const unsigned char* p = png.At(x, y, kPxPerMm);
        if (p[0] < 200 || p[1] < 200) ++count;  // anything but white
      }
    }
    return count;
  };
  // The border line at x = 10 mm is drawn; the open paper beside it is white.
  EXPECT_GT(inked(9.5, 100, 10.5, 110), 0);
  EXPECT_EQ(inked(150, 100, 200, 120), 0);
  // Texts are inked inside their boxes: the title and the scale line.
  EXPECT_GT(inked(240, 45, 290, 50), 20);
  EXPECT_GT(inked(240, 30, 280, 33.5), 20);
  EXPECT_EQ(inked(240, 52, 290, 58), 0);  // nothing between the title and the box's top
}

TEST(SvgBackend, EscapesAndRepairsTextMapsImagesOntoTheirCornersAndGroupsLayoutAndViewports) {
  ScratchFolder folder;
  SvgBackend svg(folder / "one.svg");
  PageSetup page;
  page.widthMm = 100;
  page.heightMm = 50;
  page.title = "A3 <frame>";
  page.layoutName = "Layout1";
  page.properties = {{"Source drawing", "a.dxf", "Plot"}, {"Frame", "A3 <frame>", "Plot"}};
  svg.BeginPage(page);
  TextRun run;
  // A control character and a byte that is no UTF-8, from a drawing's text, which XML cannot hold.
  run.text = "a<b & \"c\"\x01\xFF";
  run.position = {10, 10};
  svg.Text(run);
  svg.BeginViewport(0, {Vec2{0, 0}, Vec2{50, 0}, Vec2{50, 25}, Vec2{0, 25}});
  svg.Layer("PART");
  svg.Image({Vec2{10, 10}, Vec2{30, 10}, Vec2{30, 20}, Vec2{10, 20}}, "sign.png");
  svg.EndViewport();
  svg.EndPage();
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(ReadWholeFile(folder / "one.svg").c_str()));
  const pugi::xml_node layout = document.child("svg").child("g");
  EXPECT_STREQ(layout.child("text").text().get(), "a<b & \"c\"\uFFFD\uFFFD");
  // A viewport's contents are a group clipped to its rectangle, with their layers inside.
  EXPECT_STREQ(layout.child("clipPath").child("polygon").attribute("points").value(),
               "0,50 50,50 50,25 0,25");
  const pugi::xml_node viewport = layout.child("g");
  EXPECT_STREQ(viewport.attribute("id").value(), "viewport-1");
  EXPECT_STREQ(viewport.attribute("clip-path").value(), "url(#viewport-1-clip)");
  EXPECT_STREQ(viewport.child("g").child("title").text().get(), "PART");
  const pugi::xml_node image = viewport.child("g").child("image");
  EXPECT_STREQ(image.attribute("xlink:href").value(), "sign.png");
  // Top-left corner (10, 20) lands at SVG (10, 30); 20 wide, 10 high.
  EXPECT_STREQ(image.attribute("transform").value(), "matrix(20 0 0 10 10 30)");
  // The page's title and properties are the document's title and description.
  EXPECT_STREQ(document.child("svg").child("title").text().get(), "A3 <frame>");
  EXPECT_STREQ(document.child("svg").child("desc").text().get(),
               "Source drawing: a.dxf\nFrame: A3 <frame>");
  EXPECT_STREQ(layout.child("title").text().get(), "Layout1");
}

}  // namespace
}  // namespace korvelin::engine::plot
