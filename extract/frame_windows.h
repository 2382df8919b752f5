// The windows a frame's pick reads, without the pick: for reading them ahead of the frame's scan
// on another thread (picker/window_prefetch.h).
//
// A frame's pick reads the title bar's properties in order (title_bar.h), then each detail-bar
// block row by row (detail_bar.h); where the rows of a block end depends on the texts read. This
// goes through the same configuration the same way, asking `read` for each window's text, and
// builds nothing: no result, no events, no recorded failures. It stops where the pick stops
// reading: at a title-bar property whose window cannot be measured, at a detail-bar location that
// is not a number, or at a block that passes the cell limit. Reads only the configuration, so it
// may run on several threads at once over the same configuration.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/point.h"
#include "xml/document.h"

namespace korvelin::extract {

// The text of the window from the first to the second corner, or nothing when reading it failed.
using WindowReader = std::function<std::optional<std::string>(const Point&, const Point&)>;

// Reads, through `read` and in the pick's order, the windows of a frame configured by
// `xmlFrameEle` with the title bar `xmlTitleBarEle` and the detail-bar template
// `xmlDetailBarTemplateEle`, whose corner point is `cornerPoint`. What `read` throws, other than
// a Failure, ends the reading and passes through.
void ReadFrameWindows(const xml::Element& xmlFrameEle, const xml::Element& xmlTitleBarEle,
                      const xml::Element& xmlDetailBarTemplateEle, const Point& cornerPoint,
                      const WindowReader& read);

}  // namespace korvelin::extract
