// Unpacks a plotted DWF file and checks its container, manifest and page descriptor on the way,
// then parses the whole graphics stream with the strict W2D reader.
#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <set>
#include <string>

#include "engine/fonts/stroke_font.h"
#include "engine/plot/w2d_reader.h"
#include "tests/e2e/e2e_support.h"

namespace korvelin::e2e {

struct CheckedDwf {
  engine::plot::W2dPage page;
  double paperWidth = 0.0;   // mm, from the descriptor
  double paperHeight = 0.0;  // mm
  std::string source;        // the manifest's dwf:Source
};

// Checks that `text`, a run written with visibility off, is drawn as the strokes of `face`:
// visible polylines on its layer in its colour lie inside its ink box as the face measures it,
// and together they reach each side of that box. The run's cap height is its font height times
// the cap height per em of a face without an em; it starts at its position.
inline void ExpectDrawnAsStrokes(const engine::plot::W2dPage& page,
                                 const engine::plot::W2dText& text,
                                 const engine::fonts::Face& face) {
  SCOPED_TRACE("the strokes of \"" + text.text + "\"");
  EXPECT_EQ(text.font.oblique, 0);
  const double height = static_cast<double>(text.font.height) * engine::plot::kCapHeightRatio;
  const double width = height * static_cast<double>(text.font.widthScale) / 1024.0;
  const double angle = static_cast<double>(text.font.rotation) * 2.0 * std::numbers::pi / 65536.0;
  const engine::fonts::RunMetrics ink = face.Measure(text.text);
  // Logical units lost to rounding: of each point, of the font height and of the width scale.
  const double slackV = 2.0 + 1e-3 * height;
  const double slackU = 2.0 + 1e-3 * height + std::abs(ink.maxX) * height / 1024.0;
  constexpr double kFar = std::numeric_limits<double>::infinity();
  double lowU = kFar, highU = -kFar, lowV = kFar, highV = -kFar;
  int strokes = 0;
  for (const engine::plot::W2dPolyline& line : page.polylines) {
    if (!line.visible || line.filled || line.layer != text.layer || !(line.colour == text.colour)) {
      continue;
    }
    bool inside = true;
    double l = kFar, h = -kFar, b = kFar, t = -kFar;
    for (const engine::plot::W2dPoint& p : line.points) {
      const double dx = static_cast<double>(p.x - text.position.x);
      const double dy = static_cast<double>(p.y - text.position.y);
      const double u = dx * std::cos(angle) + dy * std::sin(angle);
      const double v = -dx * std::sin(angle) + dy * std::cos(angle);
      inside = inside && u >= ink.minX * width - slackU && u <= ink.maxX * width + slackU &&
               v >= ink.minY * height - slackV && v <= ink.maxY * height + slackV;
      l = std::min(l, u);
      h = std::max(h, u);
      b = std::min(b, v);
      t = std::max(t, v);
    }
    if (!inside) continue;
    ++strokes;
    lowU = std::min(lowU, l);
    highU = std::max(highU, h);
    lowV = std::min(lowV, b);
    highV = std::max(highV, t);
  }
  ASSERT_GT(strokes, 0);
  EXPECT_NEAR(lowU, ink.minX * width, slackU);
  EXPECT_NEAR(highU, ink.maxX * width, slackU);
  EXPECT_NEAR(lowV, ink.minY * height, slackV);
  EXPECT_NEAR(highV, ink.maxY * height, slackV);
}

// Every run of `page` written with visibility off is a text drawn as its strokes; the drawings
// of these tests draw so only in the single-stroke substitute of their missing shape font.
inline void ExpectUnpaintedTextsDrawnAsStrokes(const engine::plot::W2dPage& page) {
  static const std::unique_ptr<engine::fonts::Face> substitute =
      engine::fonts::OpenStrokeFont(engine::fonts::kStrokeSubstitutePath);
  for (const engine::plot::W2dText& text : page.texts) {
    if (text.visible) continue;
    EXPECT_EQ(text.font.name, substitute->Name()) << text.text;
    ExpectDrawnAsStrokes(page, text, *substitute);
  }
}

// Checks `file` as a DWF 6 ePlot package of one page, and that each text drawn as strokes has
// them; every failed check is a test failure.
inline void CheckDwf(const std::filesystem::path& file, CheckedDwf& out) {
  SCOPED_TRACE(file.string());
  const std::string bytes = ReadBytes(file);
  ASSERT_EQ(bytes.substr(0, 16), std::string("(DWF V06.00)PK\x03\x04", 16));
  engine::plot::DwfPackage package;
  ASSERT_NO_THROW(package = engine::plot::ReadDwfPackage(bytes));
  EXPECT_EQ(package.firstLocalHeader, 12u);
  ASSERT_EQ(package.order.size(), 3u);
  EXPECT_EQ(package.order.front(), "manifest.xml");

  pugi::xml_document manifest;
  ASSERT_TRUE(manifest.load_string(package.entries["manifest.xml"].c_str()));
  const pugi::xml_node root = manifest.child("dwf:Manifest");
  EXPECT_STREQ(root.attribute("xmlns:dwf").value(), "DWF-Manifest:6.0");
  EXPECT_STREQ(root.child("dwf:Interfaces").child("dwf:Interface").attribute("name").value(),
               "ePlot");
  const pugi::xml_node section = root.child("dwf:Sections").child("dwf:Section");
  EXPECT_STREQ(section.attribute("type").value(), "com.autodesk.dwf.ePlot");
  const std::string sectionName = section.attribute("name").value();
  EXPECT_EQ(sectionName.rfind("ePlot_", 0), 0u) << sectionName;
  out.source = section.child("dwf:Source").attribute("href").value();

  const pugi::xml_node toc = section.child("dwf:Toc");
  const std::string descriptorHref =
      toc.find_child_by_attribute("dwf:Resource", "role", "descriptor").attribute("href").value();
  const std::string graphicsHref =
      toc.find_child_by_attribute("dwf:Resource", "role", "2d streaming graphics")
          .attribute("href")
          .value();
  EXPECT_EQ(descriptorHref, sectionName + "/descriptor.xml");
  EXPECT_EQ(graphicsHref.rfind(sectionName + "/", 0), 0u) << graphicsHref;
  // The table of contents names exactly the entries that are there, and nothing else is.
  EXPECT_EQ((std::set<std::string>{package.order.begin(), package.order.end()}),
            (std::set<std::string>{"manifest.xml", descriptorHref, graphicsHref}));
  ASSERT_TRUE(package.entries.count(descriptorHref) && package.entries.count(graphicsHref));

  pugi::xml_document descriptor;
  ASSERT_TRUE(descriptor.load_string(package.entries[descriptorHref].c_str()));
  const pugi::xml_node page = descriptor.child("ePlot:Page");
  EXPECT_STREQ(page.attribute("xmlns:ePlot").value(), "DWF-ePlot:1.2");
  const pugi::xml_node paper = page.child("ePlot:Paper");
  EXPECT_STREQ(paper.attribute("units").value(), "mm");
  out.paperWidth = paper.attribute("width").as_double();
  out.paperHeight = paper.attribute("height").as_double();
  const pugi::xml_node graphics = page.child("ePlot:Resources").child("ePlot:GraphicResource");
  EXPECT_EQ(graphics.attribute("href").value(), graphicsHref);
  EXPECT_STREQ(graphics.attribute("transform").value(), "0.001 0 0 0 0 0.001 0 0 0 0 1 0 0 0 0 1");
  const std::string& stream = package.entries[graphicsHref];
  EXPECT_EQ(graphics.attribute("size").as_ullong(), stream.size());

  ASSERT_NO_THROW(out.page = engine::plot::ReadW2d(stream));
  EXPECT_EQ(out.page.geometryBeforeColour, 0);
  ExpectUnpaintedTextsDrawnAsStrokes(out.page);
}

// The strings of the page's texts, painted or not: what a viewer finds when searching.
inline std::multiset<std::string> Texts(const engine::plot::W2dPage& page) {
  std::multiset<std::string> texts;
  for (const engine::plot::W2dText& text : page.texts) texts.insert(text.text);
  return texts;
}

// Whether the page holds a closed stroke through exactly these corners (logical units), in the
// order drawn, from any starting corner.
inline bool HasRectangle(const engine::plot::W2dPage& page, std::int64_t x1, std::int64_t y1,
                         std::int64_t x2, std::int64_t y2) {
  const std::set<std::pair<std::int64_t, std::int64_t>> wanted{
      {x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  for (const engine::plot::W2dPolyline& line : page.polylines) {
    if (line.points.size() != 5 || !(line.points.front() == line.points.back())) continue;
    std::set<std::pair<std::int64_t, std::int64_t>> corners;
    for (const auto& point : line.points) corners.insert({point.x, point.y});
    if (corners == wanted) return true;
  }
  return false;
}

}  // namespace korvelin::e2e
