#include "extract/detail_bar.h"

#include <algorithm>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/comma_split.h"
#include "core/failure.h"
#include "core/number.h"
#include "core/tolerant_step.h"
#include "extract/detail_column.h"
#include "extract/window_text.h"

namespace korvelin::extract {
namespace {

// The stop test of one cell (EndsBlock) on the cell's "Value"; a value that cannot be read
// counts as none.
bool CellEndsBlock(const Column& column, const xml::Element& prop, std::string& buffer) {
  if (!column.mandatory) return true;
  bool ends = true;
  TolerantStep([&] { ends = EndsBlock(column, prop.GetAttribute("Value", buffer)); });
  return ends;
}

}  // namespace

void PickDetailBar(picker::PickerState& state, xml::Element& xmlDetailPropEle,
                   const xml::Element& xmlDetailBarTemplateEle, const Point& location,
                   const Point& cornerPoint) {
  const double cx = cornerPoint.x - location.x;
  const double cy = cornerPoint.y + location.y;

  // Read once, and kept for the run's other blocks while the configuration is unchanged.
  const std::shared_ptr<const TemplateReading> reading =
      state.configMemo.Of<TemplateReading>(xmlDetailBarTemplateEle, ReadTemplate);
  if (!reading->listed) return;
  const double rowHeight = reading->rowHeight;
  const std::vector<Column>& columns = reading->columns;

  // Both corners carry over from column to column and row to row: an edge that cannot be read
  // keeps the last value it had in this block.
  Point point1;
  Point point2;
  double r = 1.0;
  long long cells = 0;  // of the complete rows appended so far
  // Holds an attribute's text while it is read, when its node does not hold it as one text.
  std::string buffer;
  for (int row = 1;; ++row) {
    xml::Element item;
    TolerantStep([&] { item = state.ResultDoc().CreateElement("Item"); });

    for (const Column& column : columns) {
      MoveToCell(column, cx, cy, rowHeight, r, point1, point2);

      xml::Element prop;
      TolerantStep([&] { prop = state.ResultDoc().CreateElement("Prop"); });
      if (column.name) TolerantStep([&] { prop.SetAttribute("Name", *column.name); });
      if (column.title) TolerantStep([&] { prop.SetAttribute("Title", *column.title); });
      TolerantStep([&] {
        if (prop.GetAttribute("Name", buffer)) {
          prop.SetAttribute("Value", GetTextInWindow(state, point1, point2));
        }
      });
      // Neither this cell nor its row is appended; the rows before stay.
      if (CellEndsBlock(column, prop, buffer)) return;
      TolerantStep([&] { item.Append(prop); });
    }

    const long long rowCells = std::max<long long>(1, static_cast<long long>(columns.size()));
    if (cells + rowCells > kMaxDetailCells) {
      throw SystemError(SystemError::Kind::kLimitReached,
                        "the detail-bar block at " + FormatDouble(location.x) + "," +
                            FormatDouble(location.y) + " still has rows after " +
                            std::to_string(row - 1) + " rows of " + std::to_string(rowCells) +
                            " cells, the most one block may hold being " +
                            std::to_string(kMaxDetailCells) +
                            " cells; its template needs a mandatory column (\"AllowNull\" \"F\") "
                            "whose cell is empty in the row after the last one");
    }
    cells += rowCells;
    TolerantStep([&] { xmlDetailPropEle.Append(item); });
    r += 1.0;
  }
}

void PickDetailBars(picker::PickerState& state, const xml::Element& xmlFrameEle,
                    const xml::Element& xmlDetailBarTemplateEle, const Point& cornerPoint,
                    xml::Element& pick) {
  xml::Element detailProp = state.ResultDoc().CreateElement("DetailProp");
  const auto locationText = xmlFrameEle.GetAttribute("DetailBarLocation");
  if (!locationText) {
    throw SystemError(SystemError::Kind::kInvalidArgument,
                      "the frame \"" + xmlFrameEle.GetAttribute("Name").value_or("") +
                          "\" has no \"DetailBarLocation\" attribute");
  }
  // "DetailBarLocation" split at every ",": an empty text gives no values at all, two commas in
  // a row an empty value.
  const std::vector<std::string> values =
      locationText->empty() ? std::vector<std::string>{} : SplitAtCommas(*locationText);
  const std::size_t n = values.size();
  // One block per pair; an odd count rounds half to even (3 values give 2, 1 gives 0).
  const std::int32_t count = RoundToInt32(static_cast<double>(n) / 2.0);

  state.events.OnBeginPickDetail(count);
  for (std::size_t i = 0; i < n; i += 2) {
    const std::string position = std::to_string(i + 1);
    const double x =
        ToDouble(std::string_view(values[i]), "\"DetailBarLocation\" value " + position);
    if (i + 1 >= n) {
      throw SystemError(SystemError::Kind::kSubscriptOutOfRange,
                        "\"DetailBarLocation\" \"" + *locationText + "\" has no y value after " +
                            "its x value " + position);
    }
    const double y = ToDouble(std::string_view(values[i + 1]),
                              "\"DetailBarLocation\" value " + std::to_string(i + 2));
    PickDetailBar(state, detailProp, xmlDetailBarTemplateEle, Point{x, y, 0.0}, cornerPoint);
    // The point is the 1-based position of the block's x value: 1, 3, 5, ...
    state.events.OnPickDetail(count, RoundToInt32(static_cast<double>(i + 1)));
  }
  pick.Append(detailProp);
  state.events.OnEndPickDetail(detailProp);
}

}  // namespace korvelin::extract
