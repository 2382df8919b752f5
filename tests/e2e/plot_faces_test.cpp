// `korvelin plot` names each text by the face it was measured with: the SVG in its font-family,
// the DWF in its font opcode; each font substitution is reported once on standard error. Texts in
// the single-stroke substitute are drawn as its strokes, their runs kept unpainted for search.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <set>
#include <string>

#include "tests/e2e/dwf_check.h"
#include "tests/e2e/e2e_support.h"

namespace korvelin::e2e {
namespace {

class PlotFacesTest : public ExampleFolder {};

// The example's texts are in the Standard style, whose shape font "txt" is missing and drawn
// with the single-stroke substitute, and one MTEXT changes inline to Arial, drawn with Liberation
// Sans.
TEST_F(PlotFacesTest, EachTextIsNamedByItsFaceAndStrokedOnesAreNotPainted) {
  const std::set<std::string> painted = {"Liberation Sans"};
  const std::set<std::string> unpainted = {"Hershey Roman Simplex"};

  ASSERT_EQ(Korvelin("plot example.dxf --window 0,297,420,0 --output a3.svg"), 0) << stderr_;
  std::size_t reports = 0;
  for (std::size_t at = stderr_.find("Font substitution: "); at != std::string::npos;
       at = stderr_.find("Font substitution: ", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 2u) << stderr_;  // once per font, however many texts use it
  EXPECT_NE(stderr_.find("Font substitution: shape font \"txt.shx\" -> \"Hershey Roman Simplex\""),
            std::string::npos)
      << stderr_;
  pugi::xml_document svg;
  ASSERT_TRUE(svg.load_file((folder_ / "a3.svg").c_str()));
  std::set<std::string> paintedInSvg, unpaintedInSvg;
  for (const pugi::xpath_node text : svg.select_nodes("//text")) {
    const bool isPainted = std::string(text.node().attribute("fill-opacity").value()) != "0";
    (isPainted ? paintedInSvg : unpaintedInSvg)
        .insert(text.node().attribute("font-family").value());
  }
  EXPECT_EQ(paintedInSvg, painted);
  EXPECT_EQ(unpaintedInSvg, unpainted);

  ASSERT_EQ(Korvelin("plot example.dxf --window 0,297,420,0 --output a3.dwf"), 0) << stderr_;
  CheckedDwf dwf;
  CheckDwf(folder_ / "a3.dwf", dwf);
  std::set<std::string> paintedInDwf, unpaintedInDwf;
  for (const engine::plot::W2dText& text : dwf.page.texts) {
    (text.visible ? paintedInDwf : unpaintedInDwf).insert(text.font.name);
  }
  EXPECT_EQ(paintedInDwf, painted);
  EXPECT_EQ(unpaintedInDwf, unpainted);
}

}  // namespace
}  // namespace korvelin::e2e
