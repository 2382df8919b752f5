// Unpacks a plotted DWF file and checks its container, manifest and page descriptor on the way,
// then parses the whole graphics stream with the strict W2D reader.
#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "engine/plot/w2d_reader.h"
#include "tests/e2e/e2e_support.h"

namespace korvelin::e2e {

struct CheckedDwf {
  engine::plot::W2dPage page;
  double paperWidth = 0.0;   // mm, from the descriptor
  double paperHeight = 0.0;  // mm
  std::string source;        // the manifest's dwf:Source
};

// Checks `file` as a DWF 6 ePlot package of one page; every failed check is a test failure.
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
}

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
