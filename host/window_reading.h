// Reading windows of a drawing away from the host's own thread.
//
// The host's object model is single-threaded: a window is read by clearing a named selection
// set, selecting into it and asking each member for its object name and text. A host that can
// answer the same question from several threads at once, while nothing changes the drawing,
// hands out a WindowReading (AcadDocument::ConcurrentWindowReading), so that the windows of many
// frames can be read side by side before the frames are scanned one by one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/point.h"

namespace korvelin::host {

// One member of a window selection: its object name and, for a text ("AcDbText") or a
// multi-line text ("AcDbMText"), its text string.
struct WindowMember {
  std::string objectName;
  std::optional<std::string> text;
};

class WindowReading {
 public:
  virtual ~WindowReading() = default;

  // What a window selection (kSelectWindow, no filter) of the model space from `point1` to
  // `point2` holds, in member order, in `members` (replaced). Safe from several threads at once
  // as long as the drawing neither changes nor closes. Throws HostError where the selection or a
  // text string would: a corner that is no number, a closed drawing, a file cut short, a text
  // without a text string.
  virtual void Members(const Point& point1, const Point& point2,
                       std::vector<WindowMember>& members) const = 0;

  // Whether Members is also safe while the host's own thread goes on reading the drawing
  // through the object model (selecting, handing out entities and reading their properties),
  // not only while that thread waits; never while anything changes the drawing.
  virtual bool ConcurrentWithHostReading() const { return false; }
};

}  // namespace korvelin::host
