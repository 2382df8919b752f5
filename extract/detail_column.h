// One column of a detail-bar template, as every cell of a block reads it, the template as a
// block reads it before its first cell, and the steps a cell takes with a column: where its
// window lies and whether it ends the block. Shared by the detail-bar reading (detail_bar.h) and
// the reading ahead of a frame's windows (frame_windows.h), so that both go from cell to cell the
// same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/point.h"
#include "xml/document.h"

namespace korvelin::extract {

// The template does not change while a block is read, so each attribute is read once for the
// block rather than once per cell; one that is missing, is not a number or cannot be read at all
// (the column is a comment) is empty here, and the cell step that needs it is skipped, as a
// failed read skips it.
struct Column {
  std::optional<double> left;
  std::optional<double> right;
  std::optional<std::string> name;
  std::optional<std::string> title;
  // Whether an empty cell ends the block; empty when the test cannot be made (no "AllowNull",
  // or no attributes at all), which ends the block at the column's first cell.
  std::optional<bool> mandatory;
};

// The column of the template node, `buffer` holding an attribute while it is read.
Column ReadColumn(const xml::Node& node, std::string& buffer);

// What a block reads of its template before its first cell: the row height and the columns.
// None of it leaves a trace when it fails: a height that cannot be read is 0, and a template
// whose columns cannot be listed ends the block at once, as its first stop test has no column to
// read.
struct TemplateReading {
  double rowHeight = 0.0;
  bool listed = false;
  std::vector<Column> columns;
};

TemplateReading ReadTemplate(const xml::Element& xmlDetailBarTemplateEle);

// Moves the window's corners to the column's cell in row `r` (1 for the bottom row) of a block
// whose cells are measured from (cx, cy), rows `rowHeight` apart. An edge the column cannot give
// keeps the value it had, from the cell before.
void MoveToCell(const Column& column, double cx, double cy, double rowHeight, double r,
                Point& point1, Point& point2);

// The stop test of one cell, given the cell's "Value" (nothing when it has none): a mandatory
// column with an empty value ends the block, and so does a column the test cannot be made for. A
// mandatory cell without a value is undecided and does not end it.
bool EndsBlock(const Column& column, std::optional<std::string_view> value);

}  // namespace korvelin::extract
