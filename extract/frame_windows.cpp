#include "extract/frame_windows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "core/comma_split.h"
#include "core/failure.h"
#include "core/number.h"
#include "extract/detail_bar.h"
#include "extract/detail_column.h"
#include "extract/title_bar.h"

namespace korvelin::extract {
namespace {

// The title bar's windows, as PickTitleBar reads them; false where the pick fails, which ends
// the frame.
bool ReadTitleBarWindows(const xml::Element& xmlTitleBarEle, const Point& cornerPoint,
                         const WindowReader& read) {
  const xml::Element xmlPropsEle = xmlTitleBarEle.SelectSingleNode("Props");
  if (xmlPropsEle.IsNull()) return false;
  const std::vector<xml::Node> properties = xmlPropsEle.ChildNodes();
  std::string buffer;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    // Past the 16-bit property index the pick fails.
    if (i > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) return false;
    const auto index = static_cast<std::int16_t>(i);
    // A window that cannot be measured yields no property, and appending nothing ends the frame.
    const PropertyWindow window = WindowOfProperty(properties[i], index, cornerPoint, buffer);
    // A property without its name or title is kept without a value, and its window is not read;
    // one whose reading fails is kept without a value too.
    if (!properties[i].GetAttribute("Name", buffer) ||
        !properties[i].GetAttribute("Title", buffer)) {
      continue;
    }
    read(window.point1, window.point2);
  }
  return true;
}

// One detail-bar block's windows, as PickDetailBar reads them; false where its cell limit fails.
bool ReadBlockWindows(const xml::Element& xmlDetailBarTemplateEle, const Point& location,
                      const Point& cornerPoint, const WindowReader& read) {
  const double cx = cornerPoint.x - location.x;
  const double cy = cornerPoint.y + location.y;
  const TemplateReading reading = ReadTemplate(xmlDetailBarTemplateEle);
  if (!reading.listed) return true;
  const double rowHeight = reading.rowHeight;
  const std::vector<Column>& columns = reading.columns;
  Point point1;
  Point point2;
  double r = 1.0;
  long long cells = 0;
  const long long rowCells = std::max<long long>(1, static_cast<long long>(columns.size()));
  for (;;) {
    for (const Column& column : columns) {
      MoveToCell(column, cx, cy, rowHeight, r, point1, point2);
      // Only a cell with a name is read; a failed reading leaves it without a value.
      std::optional<std::string> value;
      if (column.name) value = read(point1, point2);
      if (EndsBlock(column, value)) return true;
    }
    if (cells + rowCells > kMaxDetailCells) return false;
    cells += rowCells;
    r += 1.0;
  }
}

// The detail bars' windows, block by block, as PickDetailBars reads them.
void ReadDetailBarWindows(const xml::Element& xmlFrameEle,
                          const xml::Element& xmlDetailBarTemplateEle, const Point& cornerPoint,
                          const WindowReader& read) {
  const auto locationText = xmlFrameEle.GetAttribute("DetailBarLocation");
  if (!locationText) return;
  const std::vector<std::string> values =
      locationText->empty() ? std::vector<std::string>{} : SplitAtCommas(*locationText);
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    const double x = ToDouble(std::string_view(values[i]));
    const double y = ToDouble(std::string_view(values[i + 1]));
    if (!ReadBlockWindows(xmlDetailBarTemplateEle, Point{x, y, 0.0}, cornerPoint, read)) return;
  }
}

}  // namespace

void ReadFrameWindows(const xml::Element& xmlFrameEle, const xml::Element& xmlTitleBarEle,
                      const xml::Element& xmlDetailBarTemplateEle, const Point& cornerPoint,
                      const WindowReader& read) {
  // What the pick meets as a failure of the configuration ends the reading here, as it ends the
  // frame there.
  try {
    if (!ReadTitleBarWindows(xmlTitleBarEle, cornerPoint, read)) return;
    ReadDetailBarWindows(xmlFrameEle, xmlDetailBarTemplateEle, cornerPoint, read);
  } catch (const Failure&) {
  }
}

}  // namespace korvelin::extract
