/*
 * Turns a detail-bar template into plain values once per block, so that going from cell to cell
 * reads no attributes. ReadTemplate collects the columns through ReadColumn; for each cell the
 * caller then runs MoveToCell, and EndsBlock on the value found.
 */
#include "extract/detail_column.h"

#include "core/number.h"
#include "core/tolerant_step.h"

namespace korvelin::extract {
namespace {

bool IsMandatoryFlag(std::string_view allowNull) { return allowNull == "F" || allowNull == "f"; }

}  // namespace

Column ReadColumn(const xml::Node& node, std::string& buffer) {
  Column column;
  TolerantStep([&] { column.left = ToDouble(node.GetAttribute("left", buffer), "\"left\""); });
  TolerantStep([&] { column.right = ToDouble(node.GetAttribute("Right", buffer), "\"Right\""); });
  TolerantStep([&] {
    // Copied out, since the next attribute read may reuse `buffer`.
    if (const auto name = node.GetAttribute("Name", buffer)) column.name.emplace(*name);
  });
  TolerantStep([&] {
    if (const auto title = node.GetAttribute("Title", buffer)) column.title.emplace(*title);
  });
  TolerantStep([&] {
    if (const auto allowNull = node.GetAttribute("AllowNull", buffer)) {
      // Any text other than "F" or "f", "False" included, gives false, so an empty cell there
      // doesn't end the block.
      column.mandatory = IsMandatoryFlag(*allowNull);
    }
  });
  return column;
}

TemplateReading ReadTemplate(const xml::Element& xmlDetailBarTemplateEle) {
  TemplateReading reading;
  TolerantStep([&] {
    reading.rowHeight = ToDouble(xmlDetailBarTemplateEle.GetAttribute("Height"), "\"Height\"");
  });
  std::string buffer;
  reading.listed = TolerantStep([&] {
    for (const xml::Node& node : xmlDetailBarTemplateEle.ChildNodes()) {
      reading.columns.push_back(ReadColumn(node, buffer));
    }
  });
  return reading;
}

void MoveToCell(const Column& column, double cx, double cy, double rowHeight, double r,
                Point& point1, Point& point2) {
  if (column.left) point1.x = cx - *column.left;
  // With cy 100 and rowHeight 8, row 1 spans y 108 to 100 and row 2 spans 116 to 108: neighbours
  // share an edge.
  point1.y = cy + rowHeight * r;
  point1.z = 0.0;
  if (column.right) point2.x = cx - *column.right;
  point2.y = cy + (r - 1.0) * rowHeight;
  point2.z = 0.0;
}

bool EndsBlock(const Column& column, std::optional<std::string_view> value) {
  if (!column.mandatory) return true;
  // Dereferencing `mandatory` relies on the return above.
  return *column.mandatory && value && value->empty();
}

}  // namespace korvelin::extract
