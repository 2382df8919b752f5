// Where a window reading may find its text before it asks the drawing: the texts of a frame's
// windows read ahead of its scan (picker/window_prefetch.h).
#pragma once

#include <optional>
#include <string>

#include "core/point.h"

namespace korvelin::picker {

class WindowTextSource {
 public:
  virtual ~WindowTextSource() = default;

  // The text of the window from `point1` to `point2`, or nullopt when the window is to be read
  // through the drawing's selection set as usual. May throw what that reading would.
  virtual std::optional<std::string> TextIn(const Point& point1, const Point& point2) = 0;
};

}  // namespace korvelin::picker
